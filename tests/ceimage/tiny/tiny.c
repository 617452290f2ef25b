/* The smallest phone program: the entry shows a message box through the
   thunk of MessageBoxW, so the image has code, data, imports and fixups. */
typedef unsigned short wchar;
typedef void *HWND;

extern int MessageBoxW(HWND window, const wchar *text, const wchar *caption, unsigned type);
extern unsigned GetTickCount(void);

static const wchar *const texts[] = { L"hello from the phone", L"tiny" };
int shown;          /* .bss */
int counter = 3;    /* .data */

int WinMainCRTStartup(void *instance, void *previous, wchar *command_line, int show)
{
    (void)instance; (void)previous; (void)command_line; (void)show;
    counter += (int)GetTickCount();
    shown = MessageBoxW(0, texts[0], texts[1], 0);
    return shown + counter;
}
