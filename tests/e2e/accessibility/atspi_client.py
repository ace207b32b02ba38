#!/usr/bin/python3
"""A small AT-SPI client for the accessibility end-to-end test.

    atspi_client.py tree            prints every object of the program: depth, role, name
                                    and, for a value, "=value"
    atspi_client.py press NAME      invokes the first action of the button named NAME
    atspi_client.py set NAME VALUE  sets the value of the slider named NAME
    atspi_client.py value NAME      prints the value of the slider named NAME

Exit code 0 on success, 2 when the program or the object is not found, 3 on an AT-SPI
error. The program is found by its application name "quorvel-player" or "quorvel".
"""
import sys

import pyatspi


def find_program():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name in ("quorvel-player", "quorvel"):
            return app
    return None


def walk(node, depth, visit):
    if node is None or depth > 40:
        return
    visit(node, depth)
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), depth + 1, visit)


def find_named(app, name, role):
    found = []

    def visit(node, depth):
        if not found and node.name == name and node.getRoleName() == role:
            found.append(node)

    walk(app, 0, visit)
    return found[0] if found else None


def main(argv):
    app = find_program()
    if app is None:
        print("no program on the accessibility bus")
        return 2
    command = argv[1] if len(argv) > 1 else "tree"
    if command == "tree":
        def visit(node, depth):
            line = "%d|%s|%s" % (depth, node.getRoleName(), node.name)
            try:
                line += "|=%g" % node.queryValue().currentValue
            except NotImplementedError:
                pass
            print(line)
        walk(app, 0, visit)
        return 0
    if command == "press":
        button = find_named(app, argv[2], "push button")
        if button is None:
            return 2
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        print(",".join(names))
        return 0 if action.doAction(0) else 3
    if command in ("set", "value"):
        slider = find_named(app, argv[2], "slider")
        if slider is None:
            return 2
        value = slider.queryValue()
        if command == "set":
            value.currentValue = float(argv[3])
        print("%g" % value.currentValue)
        return 0
    print("unknown command " + command)
    return 3


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Exception as error:  # an AT-SPI failure ends the client, never hangs the test
        print("AT-SPI error: %s" % error)
        sys.exit(3)
