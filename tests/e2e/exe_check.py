#!/usr/bin/python3
"""Checks Quorvan3.exe's headers: a 64-bit GUI program that imports only DLLs
that every Windows installation has in its system folder, so the one file runs
on its own (the browser runtime's loader is loaded at run time, never imported).

Usage: exe_check.py Quorvan3.exe
"""
import sys

import pefile

# DLLs of the Windows system folder that a program like this one may import.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll",
    "ntdll.dll", "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
    "uxtheme.dll", "version.dll",
}


def imported_dlls(pe):
    names = []
    for attribute in ("DIRECTORY_ENTRY_IMPORT", "DIRECTORY_ENTRY_DELAY_IMPORT"):
        for entry in getattr(pe, attribute, []):
            names.append(entry.dll.decode("ascii").lower())
    return names


def main(path):
    pe = pefile.PE(path)
    faults = []
    if pe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]:
        faults.append("not a 64-bit x64 program: machine 0x%x" % pe.FILE_HEADER.Machine)
    if pe.OPTIONAL_HEADER.Subsystem != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]:
        faults.append("not a GUI program: subsystem %d" % pe.OPTIONAL_HEADER.Subsystem)
    dlls = imported_dlls(pe)
    print("imports:", " ".join(sorted(dlls)))
    if "kernel32.dll" not in dlls:
        faults.append("no kernel32.dll among the imports: the import table was not read")
    for dll in dlls:
        if dll not in SYSTEM_DLLS:
            faults.append("imports %s, which is not a Windows system DLL" % dll)
    for fault in faults:
        print("FAULT:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
