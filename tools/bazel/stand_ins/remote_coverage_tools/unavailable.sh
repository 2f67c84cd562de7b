#!/bin/sh
# Coverage needs the real remote_coverage_tools, which is not downloaded here.
echo "coverage tools are not available in this offline build" >&2
exit 1
