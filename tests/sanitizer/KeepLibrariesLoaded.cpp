// Linked into every executable of the sanitizer build only.
//
// LeakSanitizer looks for leaks at exit, after plugins and drivers (Qt's
// platform plugins, Mesa's EGL driver) have been unloaded: their globals are
// then no longer scanned, so what they still point to shows as leaked, and the
// allocating frames as "<unknown module>", which no suppression can name.
// Keeping every library mapped until the end avoids both; nothing of ours
// depends on a library going away.
extern "C" int dlclose(void * /*handle*/) noexcept
{
    return 0;
}
