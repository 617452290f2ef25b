// What C++ code brings into an image beyond C: static constructors (the
// constructor table), virtual functions (vtables of absolute addresses),
// libgcc's division helpers, and a jump table. The entry runs the
// constructors itself, as the phone's start-up code does.
typedef wchar_t wchar;   // 16 bits: -fshort-wchar

extern "C" int MessageBoxW(void *window, const wchar *text, const wchar *caption, unsigned type);
extern "C" unsigned GetTickCount();

typedef void (*Constructor)();
extern "C" Constructor __init_array_start[], __init_array_end[];

namespace {

struct Shape {   // destroyed never: no destructor, so nothing is registered for the exit
    virtual int area(int scale) const = 0;
};

struct Square : Shape {
    int side;
    explicit Square(int s) : side(s) {}
    int area(int scale) const override { return side * side / scale; }
};

struct Triangle : Shape {
    int base, height;
    Triangle(int b, int h) : base(b), height(h) {}
    int area(int scale) const override { return base * height / (2 * scale); }
};

Square square(static_cast<int>(GetTickCount() % 7u) + 1);   // constructed at start-up
Triangle triangle(3, 4);

const wchar *name_of(unsigned kind)
{
    switch (kind) {
    case 0: return L"square";
    case 1: return L"triangle";
    case 2: return L"circle";
    case 3: return L"line";
    case 4: return L"point";
    default: return L"?";
    }
}

}  // namespace

extern "C" int WinMainCRTStartup(void *, void *, wchar *, int show)
{
    for (Constructor *c = __init_array_start; c != __init_array_end; ++c)
        (*c)();
    const Shape *shapes[] = { &square, &triangle };
    const Shape *chosen = shapes[static_cast<unsigned>(show) % 2u];
    return MessageBoxW(nullptr, name_of(static_cast<unsigned>(show)), L"tiny", 0)
        + chosen->area(show + 1);
}
