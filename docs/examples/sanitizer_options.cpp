// Built into supervision_tests beside its tests: under AddressSanitizer or
// ThreadSanitizer, the sanitizer's own report of a fatal signal would come
// before the runner's, and the guide shows what every build of the example
// prints. (The runner's handler passes the signal on to a sanitizer's handler.)
extern "C" const char* __asan_default_options() {  // NOLINT(bugprone-reserved-identifier)
    return "handle_segv=0";
}
extern "C" const char* __tsan_default_options() {  // NOLINT(bugprone-reserved-identifier)
    return "handle_segv=0";
}
