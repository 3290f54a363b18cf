// Linked into every test program that builds windows: the pictures live in
// the static pvgui library, whose resource object the linker would drop
// unless something refers to it, and a window without its pictures is not
// the window users see (and fills the output with warnings).
#include <QtGlobal>

// Outside any namespace: the macro declares the resource's init function.
static int InitGuiResources()
{
    Q_INIT_RESOURCE(pv);
    return 0;
}

[[maybe_unused]] static const int GuiResourcesReady = InitGuiResources();
