// A module for the loader's tests: two exported functions and exported data.
#ifdef _WIN32
#define PSX_TEST_VISIBLE __declspec(dllexport)
#else
#define PSX_TEST_VISIBLE __attribute__((visibility("default")))
#endif
#define PSX_TEST_EXPORT extern "C" PSX_TEST_VISIBLE

PSX_TEST_EXPORT int psx_test_module_answer(int x)
{
    return x * 2 + 1;
}

PSX_TEST_EXPORT int psx_test_module_other(void)
{
    return 7;
}

extern "C" {
PSX_TEST_VISIBLE int psx_test_module_data = 5;
}
