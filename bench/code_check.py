#!/usr/bin/env python3
"""Times the bytecode check on crafted classes built to make it work hard.

    bench/code_check.py [IXO]        IXO defaults to build/ixo of this tree.

Writes one class per case into a temporary directory, each with a main
method whose code is the crafted body, runs `ixo -cp DIR <class>` on it and
prints the wall time and the first line the machine printed (a refused check
prints its VerifyError). A benchmark, not a test: CTest does not run it.
"""
import os
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


class ClassFile:
    def __init__(self, name):
        self.pool = b""
        self.count = 1
        self.utf8s = {}
        self.this_class = self.class_ref(name)
        self.super_class = self.class_ref("java/lang/Object")
        self.methods = []

    def raw(self, data, slots=1):
        index = self.count
        self.pool += data
        self.count += slots
        return index

    def utf8(self, text):
        if text not in self.utf8s:
            data = text.encode()
            self.utf8s[text] = self.raw(b"\x01" + struct.pack(">H", len(data)) + data)
        return self.utf8s[text]

    def class_ref(self, name):
        return self.raw(b"\x07" + struct.pack(">H", self.utf8(name)))

    def method_ref(self, owner, name, descriptor):
        nat = self.raw(b"\x0C" + struct.pack(">HH", self.utf8(name), self.utf8(descriptor)))
        return self.raw(b"\x0A" + struct.pack(">HH", self.class_ref(owner), nat))

    def add_main(self, code, max_stack, max_locals, handlers=()):
        body = struct.pack(">HHI", max_stack, max_locals, len(code)) + code
        body += struct.pack(">H", len(handlers))
        for handler in handlers:
            body += struct.pack(">HHHH", *handler)
        body += struct.pack(">H", 0)
        attribute = struct.pack(">HI", self.utf8("Code"), len(body)) + body
        self.methods.append(struct.pack(">HHHH", 0x0009, self.utf8("main"), self.utf8("([Ljava/lang/String;)V"), 1)
                            + attribute)

    def bytes(self):
        out = b"\xCA\xFE\xBA\xBE" + struct.pack(">HHH", 0, 52, self.count) + self.pool
        out += struct.pack(">HHHHH", 0x0021, self.this_class, self.super_class, 0, 0)
        out += struct.pack(">H", len(self.methods)) + b"".join(self.methods)
        return out + struct.pack(">H", 0)


def long_names(name):
    """checkcast of a class whose name is 65,535 bytes, 21,843 times."""
    c = ClassFile(name)
    target = c.class_ref("N" * 65535)
    cast = b"\xC0" + struct.pack(">H", target)
    count = (65535 - 3) // 3
    c.add_main(b"\x01" + cast * count + b"\x57\xB1", 1, 1)
    return c


def new_wide_frame(name):
    """new and pop 16,383 times in a frame of 65,535 locals."""
    c = ClassFile(name)
    made = c.class_ref(name)
    count = (65535 - 1) // 4
    c.add_main((b"\xBB" + struct.pack(">H", made) + b"\x57") * count + b"\xB1", 1, 65535)
    return c


def handlers_wide_frame(name):
    """65,535 handlers over one instruction in a frame of 65,535 locals."""
    c = ClassFile(name)
    code = b"\x00\xB1\x57\xB1"
    c.add_main(code, 1, 65535, [(0, 1, 2, 0)] * 65535)
    return c


def long_descriptor(name):
    """Calls of a method with 255 arguments whose class names fill its descriptor."""
    c = ClassFile(name)
    argument = "L" + "A" * 252 + ";"
    callee = c.method_ref(name, "f", "(" + argument * 255 + ")V")
    call = b"\x01" * 255 + b"\xB8" + struct.pack(">H", callee)
    c.add_main(call * (65000 // len(call)) + b"\xB1", 255, 1)
    return c


CASES = [long_names, new_wide_frame, handlers_wide_frame, long_descriptor]


def main():
    ixo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "ixo")
    ixo = os.path.abspath(ixo)
    with tempfile.TemporaryDirectory() as work:
        for make in CASES:
            name = "Crafted_" + make.__name__
            with open(os.path.join(work, name + ".class"), "wb") as out:
                out.write(make(name).bytes())
        for make in CASES:
            name = "Crafted_" + make.__name__
            start = time.monotonic()
            run = subprocess.run([ixo, "-cp", work, name], cwd=work, capture_output=True, timeout=600)
            elapsed = time.monotonic() - start
            said = (run.stdout + run.stderr).decode(errors="replace").strip().splitlines()
            first = said[0][:150] if said else "(nothing)"
            print(f"{make.__name__:22s} {elapsed:8.3f} s  exit {run.returncode}  {first}")


if __name__ == "__main__":
    main()
