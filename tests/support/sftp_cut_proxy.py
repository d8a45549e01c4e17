#!/usr/bin/env python3
"""Stands between sshfs and OpenSSH's sftp-server and passes every packet on, until a test arms it:
then the next exclusive create (an SSH_FXP_OPEN with SSH_FXF_EXCL) ends the connection, as a share
lost at that moment does. The arm file names when: "answered" lets the server make the file and
drops its answer, "unanswered" drops the request itself. Either way the server is ended and sshfs
sees the connection close. The arm file is used once.

Usage: sftp_cut_proxy.py <arm file> <sftp-server> [its arguments...]
"""

import os
import signal
import struct
import subprocess
import sys
import threading

SSH_FXP_OPEN = 3
SSH_FXF_EXCL = 0x20


def read_exactly(stream, size):
    data = b""
    while len(data) < size:
        piece = stream.read(size - len(data))
        if not piece:
            return None
        data += piece
    return data


def read_packet(stream):
    head = read_exactly(stream, 4)
    if head is None:
        return None
    (length,) = struct.unpack(">I", head)
    body = read_exactly(stream, length)
    if body is None:
        return None
    return head + body


def exclusive_create(packet):
    """The request id of an exclusive SSH_FXP_OPEN, or None."""
    if len(packet) < 13 or packet[4] != SSH_FXP_OPEN:
        return None
    (request,) = struct.unpack(">I", packet[5:9])
    (name_size,) = struct.unpack(">I", packet[9:13])
    flags_at = 13 + name_size
    if len(packet) < flags_at + 4:
        return None
    (flags,) = struct.unpack(">I", packet[flags_at:flags_at + 4])
    return request if flags & SSH_FXF_EXCL else None


def main():
    arm_file = sys.argv[1]
    server = subprocess.Popen(sys.argv[2:], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    client_in = sys.stdin.buffer
    client_out = sys.stdout.buffer
    held = {"request": None}
    lock = threading.Lock()

    def cut():
        server.kill()
        os._exit(0)

    def answers():
        while True:
            packet = read_packet(server.stdout)
            if packet is None:
                os._exit(0)
            with lock:
                dropped = held["request"] is not None and len(packet) >= 9 and \
                    struct.unpack(">I", packet[5:9])[0] == held["request"]
            if dropped:
                cut()
            client_out.write(packet)
            client_out.flush()

    threading.Thread(target=answers, daemon=True).start()
    while True:
        packet = read_packet(client_in)
        if packet is None:
            server.stdin.close()
            server.wait()
            os._exit(0)
        request = exclusive_create(packet)
        if request is not None and os.path.exists(arm_file):
            with open(arm_file) as armed:
                when = armed.read().strip()
            os.unlink(arm_file)
            if when == "unanswered":
                cut()
            with lock:
                held["request"] = request
        server.stdin.write(packet)
        server.stdin.flush()


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    main()
