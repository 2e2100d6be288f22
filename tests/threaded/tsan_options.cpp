// Under ThreadSanitizer, the first report ends the test binary with a failure, whoever runs it
// (CTest or by hand); the suppressions file says what is left out and why.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options();
extern "C" const char* __tsan_default_options() {
    return "halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=" RF_TSAN_SUPPRESSIONS;
}
#endif
