// WebKit's script engine inside our process, which the window's page calls hand us contexts of.
#include <gtest/gtest.h>
#include <jsc/jsc.h>

namespace {

// The engine is built without type information. Were our program to export its own copies of the
// standard library's inline code, the engine would call them, and in the sanitizer build their
// type checks would stop the program when the engine's machine ends.
TEST(ScriptEngine, a_context_and_its_machine_end_without_fault) {
    JSCContext* context = jsc_context_new();
    JSCValue* value = jsc_context_evaluate(context, "[1, 2, 3].map((n) => n * 2).join()", -1);
    char* text = jsc_value_to_string(value);
    EXPECT_STREQ(text, "2,4,6");
    g_free(text);
    g_object_unref(value);
    // The last reference: the engine's machine ends here.
    g_object_unref(context);
}

} // namespace
