"""Reads the session bus's status-notifier watcher and the items registered
with it, as a status-notifier host would: host_ready(), registered_item()
and check() of an item's icon (against ICONS/vornal-N.png), tooltip and menu.

Needs python3-dbus; the icon files are read through ImageMagick's convert.
"""
import subprocess

import dbus

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"


def watcher_property(bus, name):
    watcher = bus.get_object(WATCHER, "/StatusNotifierWatcher")
    return watcher.Get(WATCHER, name, dbus_interface=PROPERTIES)


def host_ready(bus):
    try:
        return bool(watcher_property(bus, "IsStatusNotifierHostRegistered"))
    except dbus.DBusException:
        return False


def registered_item(bus):
    """The one item as (service, path); an item registers either its bus
    name, with the path understood, or a service name followed by a path."""
    items = [str(i) for i in watcher_property(bus, "RegisteredStatusNotifierItems")]
    if len(items) != 1:
        return None
    service, _, path = items[0].partition("/")
    return service, "/" + path if path else "/StatusNotifierItem"


def png_argb(path, size):
    """The file's pixels as A, R, G, B bytes, row by row, as the item sends them."""
    rgba = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout
    if len(rgba) != size * size * 4:
        raise ValueError(f"{path}: {len(rgba)} bytes for {size}x{size}")
    out = bytearray(len(rgba))
    out[0::4], out[1::4], out[2::4], out[3::4] = rgba[3::4], rgba[0::4], rgba[1::4], rgba[2::4]
    return bytes(out)


def same_pixels(sent, expected):
    """Equal where the icon is not fully transparent; the colour of a fully
    transparent pixel means nothing and does not survive premultiplying."""
    if len(sent) != len(expected):
        return False
    for i in range(0, len(sent), 4):
        if sent[i] != expected[i]:
            return False
        if sent[i] and any(abs(sent[i + k] - expected[i + k]) > 1 for k in (1, 2, 3)):
            return False
    return True


def menu_entries(layout):
    """The top level of a dbusmenu layout as labels, "-" for a separator."""
    entries = []
    for child in layout[1][2]:
        props = child[1]
        if not props.get("visible", True):
            continue
        if props.get("type") == "separator":
            entries.append("-")
        else:
            entries.append(str(props.get("label", "")).replace("_", ""))
    return entries


def check(report, bus, service, path, icons):
    def result(what, good, seen):
        report.verify(what, good, seen)

    item = bus.get_object(service, path)
    props = item.GetAll(ITEM, dbus_interface=PROPERTIES)
    # Qt gives the item's Title the application name; what the player reads
    # is the tooltip.
    report.log(f"info: the item's title is {str(props.get('Title'))!r}, its id {str(props.get('Id'))!r}")
    tooltip = props.get("ToolTip", ("", [], "", ""))
    result('the tooltip\'s title is "Ворналь"', str(tooltip[2]) == "Ворналь", str(tooltip[2]))
    result("the item is active", str(props.get("Status")) == "Active", str(props.get("Status")))
    # Activate is the left click; a menu-only item would have the host open
    # the menu instead.
    result("the item takes activations", not bool(props.get("ItemIsMenu", False)),
           str(props.get("ItemIsMenu")))

    pixmaps = {int(w): bytes(bytearray(data)) for w, h, data in props.get("IconPixmap", []) if int(w) == int(h)}
    result("the icon comes as pixels in the program's 48 x 48 size", 48 in pixmaps, sorted(pixmaps))
    for size, data in sorted(pixmaps.items()):
        try:
            expected = png_argb(f"{icons}/vornal-{size}.png", size)
        except (OSError, ValueError, subprocess.CalledProcessError) as e:
            result(f"the {size} x {size} icon is one of the program's", False, e)
            continue
        result(f"the {size} x {size} icon is the program's vornal-{size}.png", same_pixels(data, expected),
               "other pixels")

    menu_path = str(props.get("Menu", ""))
    entries = []
    if menu_path and menu_path != "/NO_DBUSMENU":
        menu = bus.get_object(service, menu_path)
        menu.AboutToShow(0, dbus_interface=MENU)
        entries = menu_entries(menu.GetLayout(0, 1, [], dbus_interface=MENU))
    result('the menu is "О программе", a separator, "Выход"', entries == ["О программе", "-", "Выход"],
           entries)

