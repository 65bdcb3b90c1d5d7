#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
"""Checks the code signature of a 64-bit Mach-O file against the file.

An arm64 Mac runs no program whose signature is missing or does not match
its bytes; Debian has no tool that checks one. This reads LC_CODE_SIGNATURE,
finds each CodeDirectory in its SuperBlob and compares every SHA-256 page
hash with the file's bytes, and the hashes of the special slots with the
blobs of the SuperBlob that they bind. It checks the hashes, not who signed:
an ad-hoc signature (what a linker writes) has nothing more to check.

    scripts/macho-signature.py FILE

Prints what the signature is and exits 0 when it holds; prints each fault
to standard error and exits 1 when not.
"""

import hashlib
import struct
import sys

MH_MAGIC_64 = 0xFEEDFACF
FAT_MAGICS = (0xCAFEBABE, 0xCAFEBABF)
LC_CODE_SIGNATURE = 0x1D
SUPERBLOB_MAGIC = 0xFADE0CC0  # CSMAGIC_EMBEDDED_SIGNATURE
CODEDIRECTORY_MAGIC = 0xFADE0C02
SLOT_CODEDIRECTORY = 0
SLOT_ALTERNATE_CODEDIRECTORIES = range(0x1000, 0x1005)
# The special slots whose hash is of a blob in the SuperBlob: requirements,
# application-specific data, entitlements, DER entitlements. Slots 1 and 3
# hash files beside the program (Info.plist, resources) in a bundle.
SLOTS_OF_BLOBS = (2, 4, 5, 7)
HASH_SHA256 = 2
FLAG_ADHOC = 0x2
FLAG_LINKER_SIGNED = 0x20000


class Fault(Exception):
    pass


def u32le(data, offset):
    if offset + 4 > len(data):
        raise Fault(f"the file ends inside the field at {offset}")
    return struct.unpack_from("<I", data, offset)[0]


def u32be(data, offset, what):
    if offset + 4 > len(data):
        raise Fault(f"{what} ends inside the field at {offset}")
    return struct.unpack_from(">I", data, offset)[0]


def code_signature(data):
    """Returns (dataoff, datasize) of the file's one LC_CODE_SIGNATURE."""
    magic = u32le(data, 0)
    if struct.unpack_from(">I", data, 0)[0] in FAT_MAGICS:
        raise Fault("a universal (fat) file: check each architecture's file alone")
    if magic != MH_MAGIC_64:
        raise Fault(f"not a 64-bit little-endian Mach-O file (magic {magic:#x})")
    ncmds = u32le(data, 16)
    offset = 32  # sizeof(struct mach_header_64)
    found = []
    for _ in range(ncmds):
        cmd, cmdsize = u32le(data, offset), u32le(data, offset + 4)
        if cmdsize < 8:
            raise Fault(f"a load command at {offset} is {cmdsize} bytes long")
        if cmd == LC_CODE_SIGNATURE:
            found.append((u32le(data, offset + 8), u32le(data, offset + 12)))
        offset += cmdsize
    if not found:
        raise Fault("no LC_CODE_SIGNATURE: the file is not signed")
    if len(found) > 1:
        raise Fault(f"{len(found)} LC_CODE_SIGNATURE commands")
    return found[0]


def check_code_directory(data, superblob, offset, dataoff, blobs, faults):
    """Checks one CodeDirectory; returns a description of it."""
    where = f"the CodeDirectory at {offset} of the signature"
    if u32be(superblob, offset, where) != CODEDIRECTORY_MAGIC:
        raise Fault(f"{where} has magic {u32be(superblob, offset, where):#x}, not {CODEDIRECTORY_MAGIC:#x}")
    length = u32be(superblob, offset + 4, where)
    directory = superblob[offset:offset + length]
    if length < 44 or len(directory) != length:
        raise Fault(f"{where} is {length} bytes long, of which the signature holds {len(directory)}")
    (version, flags, hash_offset, ident_offset, special_slots, code_slots,
     code_limit) = struct.unpack_from(">7I", directory, 8)
    hash_size, hash_type, _platform, page_shift = struct.unpack_from(">4B", directory, 36)
    if version >= 0x20300 and length >= 64:
        code_limit64 = struct.unpack_from(">Q", directory, 56)[0]
        if code_limit64:
            code_limit = code_limit64
    if hash_type != HASH_SHA256 or hash_size != 32:
        raise Fault(f"{where} hashes with type {hash_type}, {hash_size} bytes: only SHA-256 (type 2, 32 bytes) is checked")
    end = directory.find(b"\0", ident_offset)
    if ident_offset >= length or end < 0:
        raise Fault(f"{where} has no identifier string at {ident_offset}")
    identifier = directory[ident_offset:end].decode("utf-8", "replace")

    if code_limit != dataoff:
        faults.append(f"{where} covers the file up to {code_limit}, not up to its signature at {dataoff}")
    page = 1 << page_shift if page_shift else code_limit
    expected_slots = -(-code_limit // page) if page else 0
    if code_slots != expected_slots:
        raise Fault(f"{where} has {code_slots} page hashes; {code_limit} bytes in pages of {page} take {expected_slots}")
    if hash_offset < special_slots * hash_size or hash_offset + code_slots * hash_size > length:
        raise Fault(f"the hashes of {where} ({special_slots} special, {code_slots} of pages at {hash_offset}) lie outside it")

    def stored(slot):  # slot >= 0: a page; slot < 0: special slot -slot
        at = hash_offset + slot * hash_size
        return directory[at:at + hash_size]

    wrong = [i for i in range(code_slots)
             if hashlib.sha256(data[i * page:min((i + 1) * page, code_limit)]).digest() != stored(i)]
    for i in wrong[:10]:
        faults.append(f"page {i} (bytes {i * page} to {min((i + 1) * page, code_limit)}) does not match its hash in {where}")
    if len(wrong) > 10:
        faults.append(f"and {len(wrong) - 10} more pages do not match")

    for slot in range(1, special_slots + 1):
        if slot in blobs:
            if hashlib.sha256(blobs[slot]).digest() != stored(-slot):
                faults.append(f"the blob of slot {slot} does not match its hash in {where}")
        elif slot in SLOTS_OF_BLOBS and stored(-slot) != bytes(hash_size):
            faults.append(f"{where} binds a blob of slot {slot} that the signature does not hold")
    for slot in blobs:
        if slot in SLOTS_OF_BLOBS and slot > special_slots:
            faults.append(f"the signature holds a blob of slot {slot} that {where} does not bind")

    kinds = [name for flag, name in ((FLAG_ADHOC, "ad-hoc"), (FLAG_LINKER_SIGNED, "linker-signed")) if flags & flag]
    return (f"{', '.join(kinds) or f'flags {flags:#x}'}, identifier {identifier}, "
            f"{code_slots} pages of {page} bytes up to {code_limit} match their SHA-256 hashes")


def check(path):
    with open(path, "rb") as f:
        data = f.read()
    dataoff, datasize = code_signature(data)
    if dataoff + datasize > len(data):
        raise Fault(f"LC_CODE_SIGNATURE names bytes {dataoff} to {dataoff + datasize} of a file of {len(data)}")
    superblob = data[dataoff:dataoff + datasize]
    what = "the signature's SuperBlob"
    if u32be(superblob, 0, what) != SUPERBLOB_MAGIC:
        raise Fault(f"{what} has magic {u32be(superblob, 0, what):#x}, not {SUPERBLOB_MAGIC:#x}")
    length, count = u32be(superblob, 4, what), u32be(superblob, 8, what)
    if length > datasize or 12 + 8 * count > length:
        raise Fault(f"{what} is {length} bytes long with {count} entries, in {datasize} bytes")
    superblob = superblob[:length]
    blobs = {}
    directories = []
    for i in range(count):
        slot, offset = struct.unpack_from(">2I", superblob, 12 + 8 * i)
        if offset + 8 > length:
            raise Fault(f"entry {i} of {what} points at {offset}, outside it")
        if slot == SLOT_CODEDIRECTORY or slot in SLOT_ALTERNATE_CODEDIRECTORIES:
            directories.append(offset)
        else:
            blobs[slot] = superblob[offset:offset + u32be(superblob, offset + 4, what)]
    if not directories:
        raise Fault(f"{what} holds no CodeDirectory")
    faults = []
    described = [check_code_directory(data, superblob, offset, dataoff, blobs, faults) for offset in directories]
    return described, faults


def main():
    if len(sys.argv) != 2:
        print("usage: macho-signature.py FILE", file=sys.stderr)
        return 2
    path = sys.argv[1]
    try:
        described, faults = check(path)
    except (Fault, OSError) as fault:
        print(f"{path}: {fault}", file=sys.stderr)
        return 1
    for fault in faults:
        print(f"{path}: {fault}", file=sys.stderr)
    if faults:
        return 1
    for description in described:
        print(f"{path}: signature: {description}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
