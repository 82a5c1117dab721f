// The scale rule while the program runs: an XSETTINGS DPI the windows cannot be drawn at is kept from Qt.
#include "platform/process/DesktopDpiWatch.h"

#include "platform/process/ErrorOutput.h"
#include "platform/process/ProcessStart.h"

#include <QGuiApplication>

#include <cstdlib>

#ifdef VORNAL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace vornal::platform::startup {

namespace {

#ifdef VORNAL_HAVE_XCB
xcb_connection_t *qtConnection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}
#endif

} // namespace

DesktopDpiWatch::DesktopDpiWatch()
{
#ifdef VORNAL_HAVE_XCB
    xcb_connection_t *connection = qtConnection();
    if (!connection || qEnvironmentVariableIntValue("QT_FONT_DPI") > 0)
        return;
    // Only a request: no round trip on the way to the first frame.
    constexpr char kName[] = "_XSETTINGS_SETTINGS";
    m_settingsAtomCookie = xcb_intern_atom(connection, 0, sizeof kName - 1, kName).sequence;
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_installed = true;
#endif
}

DesktopDpiWatch::~DesktopDpiWatch()
{
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool DesktopDpiWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr * /*result*/)
{
#ifdef VORNAL_HAVE_XCB
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    xcb_connection_t *connection = qtConnection();
    if (!connection)
        return false;
    if (m_settingsAtomCookie != 0) {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom_cookie_t{m_settingsAtomCookie}, nullptr);
        m_settingsAtom = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        m_settingsAtomCookie = 0;
    }
    const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event); // NOLINT: xcb's event types
    if (m_settingsAtom == XCB_NONE || notify->atom != m_settingsAtom || notify->state != XCB_PROPERTY_NEW_VALUE)
        return false;
    // Read as Qt is about to read it: the manager's window and its settings.
    constexpr uint32_t kLongestWords = 1 << 20;
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, notify->window, m_settingsAtom, XCB_GET_PROPERTY_TYPE_ANY, 0, kLongestWords);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (!reply)
        return false;
    const QByteArray settings(static_cast<const char *>(xcb_get_property_value(reply)),
                              xcb_get_property_value_length(reply));
    std::free(reply);
    const std::optional<int> dpi = xsettingsDpiOf(settings);
    if (!dpi)
        return false;
    ScaleSources now;
    now.scaleFactor = qEnvironmentVariable("QT_SCALE_FACTOR");
    now.screenScaleFactors = qEnvironmentVariable("QT_SCREEN_SCALE_FACTORS");
    now.xsettingsDpi = QString::number(*dpi);
    const std::optional<QString> refused = refusedDesktopDpi(now);
    if (!refused)
        return false;
    writeErrorLine(refused->toUtf8());
    // Qt never sees this change; the next one it reads whole again.
    return true;
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
    return false;
#endif
}

} // namespace vornal::platform::startup
