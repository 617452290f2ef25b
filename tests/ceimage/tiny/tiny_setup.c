/* A DLL like an install package's setup DLL: four exported functions, an
   entry, an import and absolute addresses (a table of texts) to relocate. */
typedef unsigned short wchar;

extern int MessageBoxW(void *window, const wchar *text, const wchar *caption, unsigned type);
extern long CoInitializeEx(void *reserved, unsigned long model);

/* Indexed by report's step: 0 for Install_Init, 1 for Uninstall_Init. */
static const wchar *const steps[] = { L"install", L"uninstall" };
static int calls;

/* The result mixes the box's answer with the number of reports so far, the current one included:
   an answer of 1 on the first call gives 2. */
static int report(int step)
{
    calls++;
    return MessageBoxW(0, steps[step], L"tiny setup", 0) + calls;
}

int Install_Init(void *window, int first, int previous, const wchar *folder)
{
    (void)window; (void)first; (void)previous; (void)folder;
    return report(0);
}

int Install_Exit(void *window, const wchar *folder, int failed_dirs, int failed_files,
                 int failed_keys, int failed_values, int failed_shortcuts)
{
    (void)window; (void)folder; (void)failed_dirs; (void)failed_files;
    (void)failed_keys; (void)failed_values; (void)failed_shortcuts;
    return 0;
}

int Uninstall_Init(void *window, const wchar *folder)
{
    (void)window; (void)folder;
    return report(1);
}

int Uninstall_Exit(void *window)
{
    (void)window;
    return 0;
}

int DllMainCRTStartup(void *instance, unsigned long reason, void *reserved)
{
    (void)instance; (void)reserved;
    /* Reason 1 is DLL_PROCESS_ATTACH, so the call is made once as the process loads the DLL, not
       for its threads. */
    if (reason == 1)
        CoInitializeEx(0, 0);
    /* A zero returned on attach would make the loading of the DLL fail. */
    return 1;
}
