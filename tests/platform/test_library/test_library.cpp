// A tiny shared library that the dynamic library tests load and unload.

namespace {
int calls = 0;
} // namespace

extern "C" {

__attribute__((visibility("default"))) int vellum_test_add(int a, int b) {
    ++calls;
    return a + b;
}

// Counts calls since the library was loaded: starts again at 0 only when
// the library really was unloaded in between.
__attribute__((visibility("default"))) int vellum_test_calls() {
    return calls;
}

} // extern "C"
