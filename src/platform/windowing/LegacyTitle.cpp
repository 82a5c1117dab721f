// The legacy title (WM_NAME) of the windows, readable in every locale.
#include "platform/windowing/LegacyTitle.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <map>

#ifdef VORNAL_HAVE_XCB
#include "platform/windowing/X11Connection.h"
#endif

namespace vornal::platform::windowSystem {

namespace {

// COMPOUND_TEXT's designations of a right half (ESC - F): Latin-1, in force
// at the start, and ISO 8859-5.
constexpr char kLatin1[] = "\x1b-A";
constexpr char kCyrillic[] = "\x1b-L";

// The byte of c in ISO 8859-5's right half, or 0.
char cyrillicByte(char16_t c)
{
    // Ё..Ќ, Ў..я, ё..ќ, ў, џ: the letters sit 0x360 below their code points.
    if ((c >= 0x0401 && c <= 0x040C) || (c >= 0x040E && c <= 0x044F) || (c >= 0x0451 && c <= 0x045C) || c == 0x045E ||
        c == 0x045F)
        return static_cast<char>(c - 0x0360);
    if (c == 0x2116) // №
        return static_cast<char>(0xF0);
    return 0;
}

} // namespace

std::optional<QByteArray> compoundText(const QString &title)
{
    QByteArray text;
    const char *right = kLatin1;
    const auto use = [&](const char *half) {
        if (right != half) {
            text += half;
            right = half;
        }
    };
    for (const QChar qc : title) {
        const char16_t c = qc.unicode();
        if (c == u'\t' || c == u'\n' || (c >= 0x20 && c < 0x7F)) {
            text += static_cast<char>(c);
        } else if (c >= 0xA0 && c <= 0xFF) {
            use(kLatin1);
            text += static_cast<char>(c);
        } else if (const char byte = cyrillicByte(c)) {
            use(kCyrillic);
            text += byte;
        } else {
            return std::nullopt;
        }
    }
    return text;
}

#ifdef VORNAL_HAVE_XCB
namespace {

// Follows Qt's writes of WM_NAME by their PropertyNotify (Qt watches its
// windows' properties anyway): Qt writes the title at times no widget
// event marks, the window's creation and its first show among them.
class LegacyTitles : public QAbstractNativeEventFilter {
public:
    LegacyTitles(xcb_connection_t *connection, xcb_atom_t compound)
        : m_connection(connection)
        , m_compound(compound)
    { }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr * /*result*/) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *notify = static_cast<const xcb_property_notify_event_t *>(message);
        if (notify->atom != XCB_ATOM_WM_NAME || notify->state != XCB_PROPERTY_NEW_VALUE)
            return false;
        // Each write of ours comes back once, after those before it.
        if (const auto own = m_ownWrites.find(notify->window); own != m_ownWrites.end() && own->second > 0) {
            --own->second;
            return false;
        }
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (window->handle() && static_cast<xcb_window_t>(window->winId()) == notify->window) {
                rewrite(notify->window, window->title());
                break;
            }
        }
        return false;
    }

private:
    void rewrite(xcb_window_t window, const QString &title)
    {
        if (const std::optional<QByteArray> text = compoundText(title))
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, m_compound, 8,
                                static_cast<uint32_t>(text->size()), text->constData());
        else
            xcb_delete_property(m_connection, window, XCB_ATOM_WM_NAME);
        ++m_ownWrites[window];
        xcb_flush(m_connection);
    }

    xcb_connection_t *m_connection;
    xcb_atom_t m_compound;
    std::map<xcb_window_t, int> m_ownWrites;
};

} // namespace
#endif

void keepLegacyTitlesReadable()
{
#ifdef VORNAL_HAVE_XCB
    // The locale the environment asks for: where it is not UTF-8, Qt has
    // switched to C.UTF-8 (which Xlib may not know, and then takes for C).
    if (const locale_t asked = ::newlocale(LC_CTYPE_MASK, "", locale_t{})) {
        const bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, asked), "UTF-8") == 0;
        ::freelocale(asked);
        if (utf8)
            return;
    }
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    // One round trip, only in such a locale.
    const xcb_atom_t compound = atom(connection, "COMPOUND_TEXT");
    if (compound == XCB_NONE)
        return;
    static LegacyTitles titles(connection, compound);
    QCoreApplication::instance()->installNativeEventFilter(&titles);
#endif
}

} // namespace vornal::platform::windowSystem
