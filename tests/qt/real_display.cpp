/*
 * Wraps one XCB connection to the default display for tests that drive a real screen. The query
 * methods each send a request, wait for its reply and free it with std::free through ReplyPointer;
 * a failed or missing reply gives an empty result, XCB_NONE or false rather than an error. The
 * input methods all go through fake, which sends one XTEST event, flushes it and then waits
 * through the injected Pause, so events arrive one at a time. root_ is set only on a working
 * connection, so callers check connected() before using the rest.
 */
#include "real_display.h"

#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <cctype>
#include <cstdlib>
#include <utility>

#include "x11_replies.h"

namespace merkbox::testing {

namespace {

constexpr std::uint32_t kShiftKeysym = 0xffe1;   // XK_Shift_L
constexpr std::uint32_t kReturnKeysym = 0xff0d;  // XK_Return

}  // namespace

RealDisplay::RealDisplay(Pause pause)
    : pause_(std::move(pause)), connection_(xcb_connect(nullptr, nullptr)) {
    // Only a working connection has a setup to read; otherwise root_ stays XCB_NONE. The root of
    // the first screen is the one used.
    if (xcb_connection_has_error(connection_) == 0) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
}

RealDisplay::~RealDisplay() {
    // xcb_connect returns a connection object even when connecting failed, and it is released here
    // in either case.
    xcb_disconnect(connection_);
}

bool RealDisplay::connected() const {
    return xcb_connection_has_error(connection_) == 0;
}

bool RealDisplay::hasWindowManager() {
    // A window manager puts its check window in this root property. An absent property or a failed
    // reply gives an empty list and reads as no window manager.
    return !windowList("_NET_SUPPORTING_WM_CHECK").empty();
}

std::vector<xcb_window_t> RealDisplay::stacking() {
    return windowList("_NET_CLIENT_LIST_STACKING");
}

bool RealDisplay::mapped(xcb_window_t window) {
    const ReplyPointer<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window),
                                        nullptr),
        &std::free);
    // A null reply, as for a window that no longer exists, counts as unmapped. Only Viewable
    // counts, so a window that is mapped under an unmapped parent is not counted.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

xcb_window_t RealDisplay::transientFor(xcb_window_t window) {
    const ReplyPointer<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection_,
                               xcb_get_property(connection_, 0, window, XCB_ATOM_WM_TRANSIENT_FOR,
                                                XCB_ATOM_WINDOW, 0, 1),
                               nullptr),
        &std::free);
    // The request asks for one 32-bit unit. An absent property, another type or any length other
    // than exactly 4 bytes, which is one window, gives XCB_NONE.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4) {
        return XCB_NONE;
    }
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

std::string RealDisplay::title(xcb_window_t window) {
    // Both atoms are interned on every call. At most 1024 four-byte units, which is 4096 bytes,
    // are read, so a longer title is cut. A type mismatch comes back with format 0 and gives an
    // empty string.
    const ReplyPointer<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, internAtom(connection_, "_NET_WM_NAME"),
                             internAtom(connection_, "UTF8_STRING"), 0, 1024),
            nullptr),
        &std::free);
    if (!reply || reply->format != 8) {
        return {};
    }
    const auto* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
    // The property value has no terminating NUL, so its byte length is passed explicitly.
    return std::string(text, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

std::vector<QRect> RealDisplay::topLevelAreas() {
    std::vector<QRect> areas;
    // The children come in the server's stacking order, bottom first. Their geometry is relative
    // to the root, so it is already in screen coordinates, with the border width left out.
    const ReplyPointer<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr), &std::free);
    if (!tree) {
        return areas;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int index = 0; index < xcb_query_tree_children_length(tree.get()); ++index) {
        // Each child costs two round trips: one for its attributes and one for its geometry.
        if (!mapped(children[index])) {
            continue;
        }
        const ReplyPointer<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, children[index]),
                                   nullptr),
            &std::free);
        if (geometry) {
            areas.emplace_back(geometry->x, geometry->y, geometry->width, geometry->height);
        }
    }
    return areas;
}

void RealDisplay::keysFollowPointer() {
    // No reply is awaited, so the request is flushed at once to take effect before the next input.
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                        XCB_CURRENT_TIME);
    xcb_flush(connection_);
}

void RealDisplay::move(QPoint onScreen) {
    fake(XCB_MOTION_NOTIFY, 0, onScreen);
}

void RealDisplay::click(QPoint onScreen) {
    // The pointer is moved first so that the press and release of button 1 land at that spot.
    fake(XCB_MOTION_NOTIFY, 0, onScreen);
    fake(XCB_BUTTON_PRESS, 1, onScreen);
    fake(XCB_BUTTON_RELEASE, 1, onScreen);
}

void RealDisplay::type(const std::string& text) {
    const xcb_keycode_t shift = keycodeFor(kShiftKeysym);
    for (const char character : text) {
        // Only characters that isupper accepts get Shift. Each character is looked up by its
        // lowercase value, which for Latin letters and digits equals its keysym. For example, "A"
        // becomes Shift down, the 'a' key pressed and released, then Shift up.
        const bool capital = std::isupper(static_cast<unsigned char>(character)) != 0;
        const xcb_keycode_t key = keycodeFor(
            static_cast<std::uint32_t>(std::tolower(static_cast<unsigned char>(character))));
        // The loop stops at the first character without a key. Any characters before it have
        // already been sent.
        if (key == 0 || (capital && shift == 0)) {
            ADD_FAILURE() << "no key for '" << character << "'";
            return;
        }
        if (capital) {
            fake(XCB_KEY_PRESS, shift, QPoint());
        }
        fake(XCB_KEY_PRESS, key, QPoint());
        fake(XCB_KEY_RELEASE, key, QPoint());
        if (capital) {
            fake(XCB_KEY_RELEASE, shift, QPoint());
        }
    }
}

void RealDisplay::pressReturn() {
    const xcb_keycode_t key = keycodeFor(kReturnKeysym);
    if (key == 0) {
        ADD_FAILURE() << "no Return key";
        return;
    }
    fake(XCB_KEY_PRESS, key, QPoint());
    fake(XCB_KEY_RELEASE, key, QPoint());
}

std::vector<xcb_window_t> RealDisplay::windowList(const char* property) {
    const ReplyPointer<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, root_, internAtom(connection_, property),
                             XCB_ATOM_WINDOW, 0, 1024),
            nullptr),
        &std::free);
    if (!reply || reply->format != 32) {
        return {};
    }
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, and each window takes 4 of them.
    const int length = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<xcb_window_t>(windows, windows + length);
}

// The whole keyboard mapping is fetched again on every call. Only the first, unshifted keysym of
// each keycode is compared, so the lowest keycode whose base symbol matches wins. 0 means not
// found.
xcb_keycode_t RealDisplay::keycodeFor(std::uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    // For example, keycodes 8 to 255 give 255 - 8 + 1 = 248 rows, which fits in the 8-bit count.
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    const ReplyPointer<xcb_get_keyboard_mapping_reply_t> reply(
        xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr),
        &std::free);
    if (!reply) {
        return 0;
    }
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int perKey = reply->keysyms_per_keycode;
    for (int index = 0; index < count; ++index) {
        // The keysyms are laid out one row per keycode, perKey entries to a row.
        if (keysyms[index * perKey] == keysym) {
            return static_cast<xcb_keycode_t>(setup->min_keycode + index);
        }
    }
    return 0;
}

void RealDisplay::fake(std::uint8_t type, std::uint8_t detail, QPoint at) {
    // The coordinates matter only for motion events and are absolute on root_. Key and button
    // events ignore them, which is why callers pass QPoint().
    xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, root_,
                        static_cast<std::int16_t>(at.x()), static_cast<std::int16_t>(at.y()),
                        XCB_NONE);
    xcb_flush(connection_);
    // The window manager and the program each see one event before the next comes.
    pause_(std::chrono::milliseconds(50));
}

}  // namespace merkbox::testing
