"""Reader for compiled Windows resource files (.res) and the structures in
them: version blocks and icon group directories."""
import struct
from dataclasses import dataclass


@dataclass
class Resource:
    type: object  # int for an ordinal, str for a name
    name: object
    language: int
    memory_flags: int
    data: bytes


def _read_id(buf, pos):
    """A resource type or name: 0xFFFF then an ordinal, or a NUL-ended UTF-16 name."""
    (first,) = struct.unpack_from("<H", buf, pos)
    if first == 0xFFFF:
        (ordinal,) = struct.unpack_from("<H", buf, pos + 2)
        return ordinal, pos + 4
    end = pos
    while struct.unpack_from("<H", buf, end)[0] != 0:
        end += 2
    return buf[pos:end].decode("utf-16-le"), end + 2


def _align4(pos):
    return (pos + 3) & ~3


def read_resources(buf):
    """All entries of a .res file except the leading empty marker entry."""
    out, pos = [], 0
    while pos < len(buf):
        data_size, header_size = struct.unpack_from("<II", buf, pos)
        type_, p = _read_id(buf, pos + 8)
        name, p = _read_id(buf, p)
        p = _align4(p)
        _data_version, memory_flags, language, _version, _chars = struct.unpack_from("<IHHII", buf, p)
        if p + 16 != pos + header_size:
            raise ValueError("resource header size mismatch at offset %d" % pos)
        start = pos + header_size
        data = buf[start:start + data_size]
        if len(data) != data_size:
            raise ValueError("truncated resource at offset %d" % pos)
        if not (data_size == 0 and type_ == 0 and name == 0):
            out.append(Resource(type_, name, language, memory_flags, data))
        pos = _align4(start + data_size)
    return out


@dataclass
class VersionNode:
    key: str
    value_type: int  # 1 for text, 0 for binary
    value: object  # str (without its NUL) for text, bytes for binary
    raw_text: str  # text values: every UTF-16 unit the node stores
    children: list


def read_version_node(buf, pos=0):
    """One node of a version block: wLength, wValueLength, wType, key, value, children."""
    length, value_length, value_type = struct.unpack_from("<HHH", buf, pos)
    end = pos + length
    p = pos + 6
    key_end = p
    while struct.unpack_from("<H", buf, key_end)[0] != 0:
        key_end += 2
    key = buf[p:key_end].decode("utf-16-le")
    p = _align4(key_end + 2)
    raw_text = ""
    if value_type == 1:
        size = value_length * 2  # counted in UTF-16 units for text
        raw_text = buf[p:p + size].decode("utf-16-le")
        value = raw_text.split("\0", 1)[0]
    else:
        size = value_length
        value = buf[p:p + size]
    p = _align4(p + size) if size else p
    children = []
    while p < end:
        child, p = read_version_node(buf, p)
        children.append(child)
    return VersionNode(key, value_type, value, raw_text, children), _align4(end)


FIXED_FILE_INFO = (
    "signature", "struct_version", "file_version_ms", "file_version_ls",
    "product_version_ms", "product_version_ls", "flags_mask", "flags",
    "os", "type", "subtype", "date_ms", "date_ls",
)


def fixed_file_info(raw):
    return dict(zip(FIXED_FILE_INFO, struct.unpack("<13I", raw)))


@dataclass
class GroupIconEntry:
    width: int
    height: int
    colours: int
    planes: int
    bit_count: int
    bytes_in_res: int
    icon_id: int


def read_group_icon(data):
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if (reserved, kind) != (0, 1):
        raise ValueError("not an icon group")
    entries = []
    for i in range(count):
        w, h, colours, _res, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)
        entries.append(GroupIconEntry(w or 256, h or 256, colours, planes, bits, size, icon_id))
    return entries


def read_ico_images(data):
    """(size, image bytes) of each entry of an .ico file, in file order."""
    _reserved, _kind, count = struct.unpack_from("<HHH", data, 0)
    images = []
    for i in range(count):
        w, _h, _c, _r, _planes, _bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        images.append((w or 256, data[offset:offset + size]))
    return images
