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

        # The uninstall takes every file the install put, and the folders it made but those that
        # hold the user's own files (the programs' data and settings), which stay.
        with open(self.manifest, encoding="utf-8") as listed:
            installed = [line.rstrip("\n") for line in listed if line.strip()]
        self.assertIn(self.autostart, installed)
        self.assertIn(self.installation + "/", installed)
        result = subprocess.run([os.path.join(SOURCE, "scripts", "uninstall.sh"), self.manifest],
                                env=self.env, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual([path for path in installed if os.path.lexists(path)],
                         [os.path.join(self.home, ".local", "share") + "/", self.prefix + "/",
                          os.path.join(self.home, ".config") + "/"])
        self.assertFalse(os.path.exists(self.installation))
        left = [os.path.join(folder, name) for folder, _, names in os.walk(self.prefix)
                for name in names if not os.path.join(folder, name).startswith(
                    os.path.join(self.home, ".local", "share", "Parvelle"))]
        self.assertEqual(left, [])
        self.assertTrue(os.path.isfile(database))


def install(prefix, env, destdir=None, cwd=None):
    """The build's install into the prefix, as `make install` runs it (one component, so that the
    build's own manifest of `make install` is left alone); the manifest's lines."""
    env = dict(env)
    if destdir is not None:
        env["DESTDIR"] = destdir
    result = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix, "--component", "Parvelle"],
                            env=env, cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        raise AssertionError(result.stdout + result.stderr)
    with open(os.path.join(BUILD, "install_manifest_Parvelle.txt"), encoding="utf-8") as listed:
        return [line.rstrip("\n") for line in listed if line.strip()]


def uninstall(env):
    result = subprocess.run([os.path.join(SOURCE, "scripts", "uninstall.sh"),
                             os.path.join(BUILD, "install_manifest_Parvelle.txt")],
                            env=env, capture_output=True, text=True)
    if result.returncode != 0:
        raise AssertionError(result.stdout + result.stderr)
    return result.stdout


def tree(root):
    """Every folder and file under root, relative to it (folders with a trailing /)."""
    found = []
    for folder, folders, names in os.walk(root):
        for name in folders:
            found.append(os.path.relpath(os.path.join(folder, name), root) + "/")
        for name in names:
            found.append(os.path.relpath(os.path.join(folder, name), root))
    return sorted(found)


class ManifestTest(unittest.TestCase):
    """What the install writes down, and what the uninstall takes away by it: only files that
    install wrote, where it wrote them, and the folders it made once they are empty."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="parvelle-manifest-")
        self.root = self.tmp.name
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.home)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("XDG_") and k not in ("DESTDIR", "QUILLON_AUTOSTART_DIR")}
        self.env["HOME"] = self.home

    def tearDown(self):
        self.tmp.cleanup()

    def test_a_staged_install_lists_the_staged_paths(self):
        # A system prefix and autostart folder that hold files of their own, as a packager's
        # machine does; the install goes to a stage beside them.
        prefix = os.path.join(self.root, "usr", "local")
        autostart = os.path.join(self.root, "etc", "xdg", "autostart")
        others = [os.path.join(prefix, "bin", "parvelle"), os.path.join(prefix, "lib", "parvelle", "korvath"),
                  os.path.join(autostart, "korvath.desktop")]
        for path in others:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as other:
                other.write("not installed by this build\n")
        before = tree(os.path.join(self.root, "usr")) + tree(os.path.join(self.root, "etc"))
        stage = os.path.join(self.root, "stage")
        self.env["QUILLON_AUTOSTART_DIR"] = autostart
        listed = install(prefix, self.env, destdir=stage)

        self.assertIn(stage + prefix + "/lib/parvelle/parvelle", listed)
        self.assertIn(stage + autostart + "/korvath.desktop", listed)
        for path in listed:
            self.assertTrue(path.startswith(stage + "/"), path)
            self.assertTrue(os.path.lexists(path.rstrip("/")), path)
        uninstall(self.env)
        # The stage is gone with the folders the install made in it; the prefix is untouched.
        self.assertFalse(os.path.exists(stage), tree(stage) if os.path.exists(stage) else "")
        self.assertEqual(tree(os.path.join(self.root, "usr")) + tree(os.path.join(self.root, "etc")), before)

    def test_a_relative_stage_lists_nothing_to_remove(self):
        # Where the stage cannot be named for a later uninstall, the manifest holds no path that
        # uninstall could take for another.
        prefix = os.path.join(self.root, "usr", "local")
        os.makedirs(os.path.join(prefix, "bin"))
        with open(os.path.join(prefix, "bin", "parvelle"), "w", encoding="utf-8") as other:
            other.write("not installed by this build\n")
        self.env["QUILLON_AUTOSTART_DIR"] = os.path.join(self.root, "autostart")
        listed = install(prefix, self.env, destdir="stage", cwd=self.root)
        self.assertTrue(os.path.isfile(os.path.join(self.root, "stage" + prefix, "lib", "parvelle", "korvath")))
        self.assertEqual(listed, [])
        uninstall(self.env)
        self.assertTrue(os.path.isfile(os.path.join(prefix, "bin", "parvelle")))

    def test_uninstall_removes_the_folders_the_install_made_once_empty(self):
        prefix = os.path.join(self.home, ".local")
        # bin/ is there before the install (empty), and share/icons/ holds a file of another program.
        os.makedirs(os.path.join(prefix, "bin"))
        theirs = os.path.join(prefix, "share", "icons", "hicolor", "index.theme")
        os.makedirs(os.path.dirname(theirs))
        with open(theirs, "w", encoding="utf-8") as other:
            other.write("[Icon Theme]\n")
        for installs in (1, 2):
            with self.subTest(installs=installs):
                for _ in range(installs):
                    install(prefix, self.env)
                self.assertTrue(os.path.isfile(os.path.join(self.home, ".config", "autostart", "korvath.desktop")))
                uninstall(self.env)
                # What stays is what was there before; a second install over the first made
                # nothing anew, yet what the first made goes all the same.
                self.assertEqual(tree(self.home), [".local/", ".local/bin/", ".local/share/", ".local/share/icons/",
                                                   ".local/share/icons/hicolor/",
                                                   ".local/share/icons/hicolor/index.theme"])


class RootInstallTest(unittest.TestCase):
    """`sudo make install` in a user's checkout installs what is built there, or says to build
    first; it never builds as root in the user's build folder."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("needs root, to run make install as root in another user's checkout")
        self.tmp = tempfile.TemporaryDirectory(prefix="parvelle-root-install-")
        root = self.tmp.name
        os.chmod(root, 0o755)
        # The user's checkout: the Makefile and its scripts, owned by another user.
        self.checkout = os.path.join(root, "checkout")
        os.makedirs(os.path.join(self.checkout, "scripts"))
        for name in ("Makefile", "scripts/install-deps.sh", "scripts/uninstall.sh"):
            with open(os.path.join(SOURCE, name), "rb") as source, \
                    open(os.path.join(self.checkout, name), "wb") as copy:
                copy.write(source.read())
            os.chmod(os.path.join(self.checkout, name), 0o755)
        self.build = os.path.join(self.checkout, "build")
        os.makedirs(self.build)
        self.prefix = os.path.join(root, "usr", "local")
        for folder, folders, names in os.walk(self.checkout):
            for name in [""] + folders + names:
                os.lchown(os.path.join(folder, name), 65534, 65534)
        self.env = {k: v for k, v in os.environ.items() if k not in ("DESTDIR", "MAKEFLAGS", "MFLAGS")}

    def tearDown(self):
        self.tmp.cleanup()

    def make_install(self):
        return subprocess.run(["make", "-C", self.checkout, "install", "PREFIX=" + self.prefix,
                               "AUTOSTART_DIR=" + os.path.join(self.tmp.name, "autostart")],
                              env=self.env, capture_output=True, text=True, timeout=300)

    def test_nothing_built_says_to_build_first(self):
        result = self.make_install()
        self.assertNotEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("make build", result.stderr)
        self.assertEqual(os.listdir(self.build), [])
        self.assertFalse(os.path.exists(self.prefix))

    def test_what_is_built_is_installed_as_it_is(self):
        # A build that is there: its programs and an install script that notes it ran.
        for program in ("app/parvelle", "tray/korvath", "setup/parvelle-setup"):
            os.makedirs(os.path.join(self.build, os.path.dirname(program)), exist_ok=True)
            with open(os.path.join(self.build, program), "w", encoding="utf-8") as built:
                built.write("#!/bin/sh\n")
            os.chmod(os.path.join(self.build, program), 0o755)
        with open(os.path.join(self.build, "cmake_install.cmake"), "w", encoding="utf-8") as script:
            script.write('file(WRITE "${CMAKE_INSTALL_PREFIX}/installed" "yes")\n'
                         'file(WRITE "${CMAKE_CURRENT_LIST_DIR}/install_manifest.txt" '
                         '"${CMAKE_INSTALL_PREFIX}/installed")\n')
        for folder, folders, names in os.walk(self.build):
            for name in [""] + folders + names:
                os.lchown(os.path.join(folder, name), 65534, 65534)
        before = tree(self.build)
        result = self.make_install()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertTrue(os.path.isfile(os.path.join(self.prefix, "installed")))
        # Nothing was configured or built there; its manifest is written, and nothing there
        # belongs to root.
        self.assertEqual(tree(self.build), sorted(before + ["install_manifest.txt"]))
        for folder, folders, names in os.walk(self.build):
            for name in folders + names:
                self.assertEqual(os.lstat(os.path.join(folder, name)).st_uid, 65534, name)


if __name__ == "__main__":
    BUILD, SOURCE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
