#!/usr/bin/python3
# The FTP server of the tests: pyftpdlib on 127.0.0.1, a port the system picks, printed as
# "PORT <n>" on standard output once the server listens. It serves until its standard input
# closes, so it never outlives the test that started it.
#
# One user (with a home folder below the server's top folder, so that its working folder after
# login is not "/"), an anonymous read-only user, MLSD that can be switched off, and faults that a
# well-behaved server never shows.

import argparse
import errno
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

FAULTS = ("none", "silent-after-login", "drop-mid-transfer", "stall-mid-transfer",
          "refuse-data", "hostile-names", "refuse-list-options", "refuse-rename")

# Names a hostile server could list to steer a download outside its destination folder, or to
# smuggle a command into a later request.
HOSTILE_NAMES = ["../escape.txt", "sub/inner.txt", "back\\slash.txt", ".", "..", "", "cr\rname.txt"]


def parse_args():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True, help="the server's top folder")
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--user-home", required=True,
                        help="the user's working folder after login, below the top folder")
    parser.add_argument("--anonymous-home", required=True)
    parser.add_argument("--no-mlsd", action="store_true")
    parser.add_argument("--fault", choices=FAULTS, default="none")
    parser.add_argument("--fault-after", type=int, default=65536,
                        help="bytes a data connection moves before the fault strikes")
    parser.add_argument("--unlisted", default="",
                        help="a folder below the top folder (made when missing) that the user may "
                             "enter but not list")
    parser.add_argument("--name-max", type=int, default=0,
                        help="the bytes a name may have, as on a file system with names shorter "
                             "than the 255 bytes of the one below (0: that one's own limit)")
    parser.add_argument("--refuse-hidden-names", action="store_true",
                        help="refuse to make files and folders whose names start with a dot, as "
                             "some servers refuse hidden files")
    return parser.parse_args()


def make_handler(args):
    fault = args.fault
    fault_after = args.fault_after

    class FaultyDTPHandler(DTPHandler):
        def _struck(self):
            return self.get_transmitted_bytes() >= fault_after

        def _drop_everything(self):
            # Both connections go away without a reply, as when a server dies.
            self._resp = ()
            control = self.cmd_channel
            self.close()
            control.close()

        def send(self, data):
            if fault == "drop-mid-transfer" and self._struck():
                self._drop_everything()
                return 0
            if fault == "stall-mid-transfer" and self._struck():
                # No more write events: the data connection goes quiet and stays open.
                self.modify_ioloop_events(0)
                return 0
            if fault in ("drop-mid-transfer", "stall-mid-transfer"):
                data = data[:max(1, fault_after - self.get_transmitted_bytes())]
            return DTPHandler.send(self, data)

        def handle_read(self):
            if fault == "drop-mid-transfer" and self._struck():
                self._drop_everything()
                return
            if fault == "stall-mid-transfer" and self._struck():
                # Stop reading: the client's sends back up until it gives up.
                self.modify_ioloop_events(0)
                return
            DTPHandler.handle_read(self)

        # The base class binds its own reader to the event directly.
        handle_read_event = handle_read

    name_max = args.name_max
    refuse_hidden = args.refuse_hidden_names

    class ShortNamesFS(AbstractedFS):
        # A name over the limit is refused as the file system would refuse it; a hidden name that
        # would be made, as the server's policy refuses it.
        def _check(self, path, making=True):
            name = os.path.basename(path)
            if name_max and len(os.fsencode(name)) > name_max:
                raise OSError(errno.ENAMETOOLONG, os.strerror(errno.ENAMETOOLONG), path)
            if making and refuse_hidden and name.startswith("."):
                raise OSError(errno.EPERM, os.strerror(errno.EPERM), path)

        def open(self, filename, mode):
            self._check(filename, making="r" not in mode)
            return AbstractedFS.open(self, filename, mode)

        def mkdir(self, path):
            self._check(path)
            return AbstractedFS.mkdir(self, path)

        def rename(self, src, dst):
            self._check(dst)
            return AbstractedFS.rename(self, src, dst)

    class TestHandler(FTPHandler):
        dtp_handler = FaultyDTPHandler
        abstracted_fs = ShortNamesFS
        auth_failed_timeout = 0
        timeout = 120
        banner = "pyftpdlib test server ready."

        # sendfile() would move the bytes past send(), where the faults strike.
        use_sendfile = False

        def on_login(self, username):
            if username == args.user:
                self.fs.cwd = args.user_home
            self._silent = fault == "silent-after-login"

        def pre_process_command(self, line, cmd, arg):
            if getattr(self, "_silent", False):
                return
            if fault == "refuse-list-options" and cmd == "LIST" and arg.startswith("-"):
                self.respond("501 Invalid argument.")
                return
            if fault == "refuse-rename" and cmd in ("RNFR", "RNTO"):
                self.respond("502 Command not implemented.")
                return
            FTPHandler.pre_process_command(self, line, cmd, arg)

        def _refuse_data(self):
            self._shutdown_connecting_dtp()
            self.respond("425 Can't open data connection.")

        def ftp_RETR(self, file):
            if fault == "refuse-data":
                return self._refuse_data()
            return FTPHandler.ftp_RETR(self, file)

        def ftp_STOR(self, file, mode="w"):
            if fault == "refuse-data":
                return self._refuse_data()
            return FTPHandler.ftp_STOR(self, file, mode)

        def ftp_LIST(self, path):
            if fault == "refuse-data":
                return self._refuse_data()
            if fault == "hostile-names":
                lines = [("-rw-r--r--   1 owner    group           5 Jan 02 12:00 %s\r\n" % name)
                         .encode("utf8") for name in HOSTILE_NAMES]
                return self._push_with_extra(path, "LIST", lines)
            return FTPHandler.ftp_LIST(self, path)

        def ftp_MLSD(self, path):
            if fault == "refuse-data":
                return self._refuse_data()
            if fault == "hostile-names":
                lines = [("type=file;size=5;modify=20200102120000; %s\r\n" % name).encode("utf8")
                         for name in HOSTILE_NAMES]
                return self._push_with_extra(path, "MLSD", lines)
            return FTPHandler.ftp_MLSD(self, path)

        def _push_with_extra(self, path, cmd, extra):
            listing = sorted(self.fs.listdir(path))
            if cmd == "LIST":
                lines = list(self.fs.format_list(path, listing))
            else:
                perms = self.authorizer.get_perms(self.username)
                lines = list(self.fs.format_mlsx(path, listing, perms, self._current_facts))
            self.push_dtp_data(b"".join(lines + extra), cmd=cmd)
            return path

    if args.no_mlsd:
        TestHandler.proto_cmds = {name: value for name, value in FTPHandler.proto_cmds.items()
                                  if name not in ("MLSD", "MLST")}

    authorizer = DummyAuthorizer()
    # The user sees the whole top folder and starts in its home below it.
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    authorizer.add_anonymous(args.anonymous_home, perm="elr")
    if args.unlisted:
        unlisted = os.path.join(args.root, args.unlisted)
        os.makedirs(unlisted, exist_ok=True)
        authorizer.override_perm(args.user, unlisted, perm="eradfmwMT", recursive=True)
    TestHandler.authorizer = authorizer
    return TestHandler


def main():
    args = parse_args()
    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    server = FTPServer(("127.0.0.1", 0), make_handler(args))
    print("PORT %d" % server.address[1], flush=True)

    def stop_when_stdin_closes():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=stop_when_stdin_closes, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
