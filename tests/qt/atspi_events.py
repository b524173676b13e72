#!/usr/bin/python3
"""What assistive technology hears from the real program while secrets are typed and shown.

Runs the program in an empty folder on the display and accessibility bus it is given, listens
to every object event on the AT-SPI bus as any program of the user can, and walks through the
first start, a new entry, the next start's prompt and the reveal with real keys. Fails when an
event carries a secret, or a text event of a box that hides its text carries anything but the
mask. Usage: atspi_events.py MERKBOX_BINARY
"""

import os
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

PASSWORD = "Qx7Zv9"
ACCOUNT = "8642 9753"
PIN = "Pw5R"
SECRETS = [PASSWORD, ACCOUNT, PIN]

events = []
revealed_from = 0


def on_event(event):
    try:
        role = event.source.get_role() if event.source is not None else None
    except GLib.Error:
        role = None
    data = event.any_data
    text = data if isinstance(data, str) else ""
    events.append((event.type, role, text))


def pump(seconds):
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.iteration(False):
            pass
        time.sleep(0.01)


def application():
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and app.get_name() == "Merkbox":
            return app
    return None


def find(node, name, roles):
    if node is None:
        return None
    try:
        if node.get_role() in roles and node.get_name() == name:
            return node
        for index in range(node.get_child_count()):
            found = find(node.get_child_at_index(index), name, roles)
            if found is not None:
                return found
    except GLib.Error:
        return None
    return None


def wait_for(name, roles, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find(application(), name, roles)
        if found is not None:
            return found
        pump(0.2)
    raise SystemExit(f"no {name} on the accessibility bus")


BUTTONS = [Atspi.Role.PUSH_BUTTON, Atspi.Role.CHECK_BOX, Atspi.Role.TOGGLE_BUTTON]


def wait_for_state(name, state, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find(application(), name, BUTTONS)
        try:
            if found is not None and found.get_state_set().contains(state):
                return
        except GLib.Error:
            pass
        pump(0.2)
    raise SystemExit(f"{name} never became {state.value_nick}")


def press(name):
    button = wait_for(name, BUTTONS)
    button.get_action_iface().do_action(0)
    pump(1.0)


def type_text(text):
    Atspi.generate_keyboard_event(0, text, Atspi.KeySynthType.STRING)
    pump(0.5)


def key(keysym):
    Atspi.generate_keyboard_event(keysym, None, Atspi.KeySynthType.PRESSRELEASE | Atspi.KeySynthType.SYM)
    pump(1.0)


RETURN = 0xFF0D
TAB = 0xFF09


def start(binary, folder):
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    program = subprocess.Popen([binary], cwd=folder, env=environment)
    pump(3.0)
    return program


def main():
    global revealed_from
    binary = os.path.abspath(sys.argv[1])
    Atspi.init()
    listener = Atspi.EventListener.new(on_event)
    for kind in ["object:text-changed", "object:text-caret-moved", "object:property-change",
                 "object:state-changed", "object:children-changed", "object:text-selection-changed",
                 "object:visible-data-changed", "object:active-descendant-changed"]:
        listener.register(kind)

    with tempfile.TemporaryDirectory() as folder:
        # The first start asks for the master password twice; an entry is then typed in.
        program = start(binary, folder)
        wait_for("PIN / ID in Klartext", BUTTONS)
        type_text(PASSWORD)
        key(RETURN)
        type_text(PASSWORD)
        key(RETURN)  # save
        press("Ja")
        press("OK")  # "Das Passwort wurde gespeichert!"
        press("Neuer Eintrag")
        type_text("Bank")
        key(TAB)
        type_text(ACCOUNT)
        key(TAB)
        type_text(PIN)
        press("Daten speichern")
        press("Ja")
        press("Programm beenden")
        program.wait(timeout=30)

        # The next start asks for it once; the entry is shown masked, then revealed.
        program = start(binary, folder)
        wait_for("PIN / ID in Klartext", BUTTONS)
        type_text(PASSWORD)
        key(RETURN)
        wait_for_state("PIN / ID in Klartext", Atspi.StateType.ENABLED)
        press("PIN / ID in Klartext")
        type_text(PASSWORD)
        pump(1.0)
        # From here on the account number and the PIN are shown in plain text on purpose: a
        # screen reader may read them now, as anyone may who looks at the screen.
        revealed_from = len(events)
        key(RETURN)
        # The check derives the key from the password first, which takes a while on a busy
        # machine, all the more under the sanitizers.
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not any(
                ACCOUNT in text for _, _, text in events[revealed_from:]):
            pump(0.2)
        press("Programm beenden")
        program.wait(timeout=30)

    listener.deregister("object:text-changed")
    leaks = []
    typed = 0
    for index, (kind, role, text) in enumerate(events):
        if kind.startswith("object:text-changed"):
            typed += 1
        secrets = SECRETS if index < revealed_from else [PASSWORD]
        if any(secret in text for secret in secrets):
            leaks.append((kind, role, text))
        elif (kind.startswith("object:text-changed") and role == Atspi.Role.PASSWORD_TEXT
              and text.strip("#")):
            leaks.append((kind, role, text))
    # The masked boxes were typed into: the first start's two boxes, the entry's account and
    # PIN, the prompt and the reveal's box, each heard as masks.
    masked = sum(1 for kind, role, text in events
                 if kind.startswith("object:text-changed:insert") and role == Atspi.Role.PASSWORD_TEXT)
    print(f"{len(events)} events, {typed} text changes, {masked} masked insertions, "
          f"{len(leaks)} with a secret")
    for kind, role, text in leaks[:20]:
        print(f"  {kind} from {role.value_nick if role else '?'}: {len(text)} characters")
    if typed == 0:
        raise SystemExit("no text event reached the listener: the bus does not work")
    # The reveal went through (the toggle of assistive technology reaches the window): the
    # values it shows are heard after it, and only after it.
    if not any(ACCOUNT in text for _, _, text in events[revealed_from:]):
        raise SystemExit("the reveal showed no value: the walk went astray")
    expected = 4 * len(PASSWORD) + len(ACCOUNT) + len(PIN)
    if masked < expected:
        raise SystemExit(f"only {masked} of {expected} masked insertions: the walk went astray")
    return 1 if leaks else 0


if __name__ == "__main__":
    sys.exit(main())
