// Capturing a thread's stack through the unwinder that exceptions use.
#include "core/captured_stack.hpp"

#include <unwind.h>

#include <algorithm>

namespace test_runner {

CapturedStack::CapturedStack(std::span<const std::uintptr_t> addresses)
    : count_(std::min(addresses.size(), MAX_FRAMES)) {
    std::copy_n(addresses.begin(), count_, addresses_.begin());
}

std::shared_ptr<const CapturedStack> CapturedStack::capture() {
    auto stack = std::shared_ptr<CapturedStack>(new CapturedStack());
    struct Walk {
        CapturedStack* stack;
        static _Unwind_Reason_Code on_frame(_Unwind_Context* context, void* data) {
            CapturedStack& s = *static_cast<Walk*>(data)->stack;
            if (s.count_ == MAX_FRAMES)
                return _URC_END_OF_STACK;
            int before_instruction = 0;
            const std::uintptr_t ip = _Unwind_GetIPInfo(context, &before_instruction);
            // The outermost frame has no return address.
            if (ip == 0)
                return _URC_END_OF_STACK;
            // A return address points past its call; a signal frame's points at
            // the interrupted instruction itself.
            s.addresses_[s.count_++] = before_instruction != 0 ? ip : ip - 1;
            return _URC_NO_REASON;
        }
    } walk{stack.get()};
    _Unwind_Backtrace(&Walk::on_frame, &walk);
    return stack;
}

}  // namespace test_runner
