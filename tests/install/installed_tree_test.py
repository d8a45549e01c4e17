#!/usr/bin/env python3
"""The installed tree in a temporary prefix, as a user's `make install` lays it out: the files in
place, the desktop and autostart entries valid, the programs started from there (through the
commands of the entries) finding their installation folder and the user's files, and the
uninstall taking away exactly what the install put.

    installed_tree_test.py <build folder> <source folder>"""
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = SOURCE = None


def wait_for(condition, seconds=120.0):
    """Whether the condition came true within generous bounds (never a measure of speed)."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def catches_terminate(pid):
    """Whether the process has taken over SIGTERM (before that the signal ends it outright)."""
    try:
        with open("/proc/%d/status" % pid, encoding="ascii") as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return (int(line.split()[1], 16) >> (signal.SIGTERM - 1)) & 1 == 1
    except OSError:
        pass
    return False


def entry_values(path):
    values = {}
    with open(path, encoding="utf-8") as entry:
        for line in entry:
            if "=" in line and not line.startswith("#"):
                key, value = line.rstrip("\n").split("=", 1)
                values[key] = value
    return values


def exec_program(path):
    """The program an entry's Exec key starts (a quoted absolute path, no arguments)."""
    value = entry_values(path)["Exec"]
    assert value.startswith('"') and value.endswith('"'), value
    return value[1:-1]


class InstalledTreeTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="parvelle-install-")
        root = self.tmp.name
        self.home = os.path.join(root, "home")
        self.prefix = os.path.join(self.home, ".local")
        self.runtime = os.path.join(root, "run")
        os.makedirs(self.home)
        os.makedirs(self.runtime, mode=0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("XDG_") and k not in ("DESTDIR", "QUILLON_AUTOSTART_DIR")}
        self.env.update(HOME=self.home, XDG_RUNTIME_DIR=self.runtime, QT_QPA_PLATFORM="offscreen")
        # One component: the install writes its own manifest beside the build's.
        self.manifest = os.path.join(BUILD, "install_manifest_Parvelle.txt")
        result = subprocess.run(
            ["cmake", "-DCMAKE_INSTALL_PREFIX=" + self.prefix, "-DCMAKE_INSTALL_COMPONENT=Parvelle",
             "-P", os.path.join(BUILD, "cmake_install.cmake")],
            env=self.env, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.installation = os.path.join(self.prefix, "lib", "parvelle")
        self.applications = os.path.join(self.prefix, "share", "applications")
        self.autostart = os.path.join(self.home, ".config", "autostart", "korvath.desktop")

    def tearDown(self):
        self.tmp.cleanup()

    def start(self, program):
        return subprocess.Popen([program], env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def end(self, process, name):
        """Sends SIGTERM once the program stands and expects a clean end."""
        process.send_signal(signal.SIGTERM)
        try:
            out, err = process.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            process.kill()
            out, err = process.communicate()
            self.fail(name + " did not end on SIGTERM: " + err)
        self.assertEqual(process.returncode, 0, name + ": " + out + err)

    def test_files_entries_programs_and_uninstall(self):
        # The installation folder holds the programs and the wait animation; bin/ links to them.
        for name in ("parvelle", "korvath", "parvelle-setup"):
            program = os.path.join(self.installation, name)
            self.assertTrue(os.access(program, os.X_OK), program)
            link = os.path.join(self.prefix, "bin", name)
            self.assertTrue(os.path.islink(link), link)
            self.assertEqual(os.path.realpath(link), os.path.realpath(program))
        with open(os.path.join(self.installation, "FINDCOMP.AVI"), "rb") as animation:
            self.assertEqual(animation.read(6), b"GIF89a")

        # Every entry valid, each naming an installed program and an installed icon.
        entries = [os.path.join(self.applications, "parvelle.desktop"),
                   os.path.join(self.applications, "korvath.desktop"), self.autostart]
        for entry in entries:
            result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
            self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""), entry)
            program = exec_program(entry)
            self.assertEqual(os.path.dirname(program), self.installation, entry)
            self.assertTrue(os.path.isfile(entry_values(entry)["Icon"]), entry)
        self.assertEqual(exec_program(self.autostart), os.path.join(self.installation, "korvath"))
        self.assertNotEqual(entry_values(entries[0])["Icon"], entry_values(entries[1])["Icon"])

        # The set-up step from the prefix makes the user's folders and database file.
        result = subprocess.run([os.path.join(self.prefix, "bin", "parvelle-setup")], env=self.env,
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        database = os.path.join(self.home, ".local", "share", "Parvelle", "Database", "Parvelle.db")
        self.assertTrue(os.path.isfile(database))

        # Korvath as the login starts it: it stands once its remote end listens and it has taken
        # over SIGTERM.
        korvath = self.start(exec_program(self.autostart))
        socket = os.path.join(self.runtime, "Quillon", "korvath.sock")
        self.assertTrue(wait_for(lambda: (os.path.exists(socket) and catches_terminate(korvath.pid))
                                 or korvath.poll() is not None))
        self.assertIsNone(korvath.poll(), korvath.communicate()[1] if korvath.poll() is not None else "")
        self.assertEqual(os.path.realpath("/proc/%d/exe" % korvath.pid),
                         os.path.realpath(os.path.join(self.installation, "korvath")))
        self.end(korvath, "korvath")

        # Parvelle from its menu entry: it stands once its log shows the start. The running
        # program is the installed one, so its installation folder ("Home") is the one with the
        # animation. A first start holds a new sample solution that asks to be saved on the way
        # out, so this one is killed.
        parvelle = self.start(exec_program(entries[0]))
        logs = os.path.join(self.home, ".local", "share", "Parvelle", "Database")

        def started():
            for name in os.listdir(logs) if os.path.isdir(logs) else []:
                if name.startswith("Parvelle_") and name.endswith(".log"):
                    with open(os.path.join(logs, name), "rb") as log:
                        if b"==Start App" in log.read():
                            return True
            return parvelle.poll() is not None
        self.assertTrue(wait_for(started))
        self.assertIsNone(parvelle.poll(), parvelle.communicate()[1] if parvelle.poll() is not None else "")
        self.assertEqual(os.path.dirname(os.path.realpath("/proc/%d/exe" % parvelle.pid)),
                         os.path.realpath(self.installation))
        parvelle.kill()
        parvelle.communicate()

        # The uninstall takes every file the install put, and the installation folder; the
        # user's own files stay.
        with open(self.manifest, encoding="utf-8") as listed:
            installed = [line.rstrip("\n") for line in listed if line.strip()]
        self.assertIn(self.autostart, installed)
        result = subprocess.run([os.path.join(SOURCE, "scripts", "uninstall.sh"), self.manifest],
                                env=self.env, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        for path in installed:
            self.assertFalse(os.path.lexists(path), path)
        self.assertFalse(os.path.exists(self.installation))
        left = [os.path.join(folder, name) for folder, _, names in os.walk(self.prefix)
                for name in names if not os.path.join(folder, name).startswith(
                    os.path.join(self.home, ".local", "share", "Parvelle"))]
        self.assertEqual(left, [])
        self.assertTrue(os.path.isfile(database))


if __name__ == "__main__":
    BUILD, SOURCE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
