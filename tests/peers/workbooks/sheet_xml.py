"""What the workbook writers share of a sheet's XML."""


def column_name(index):
    """0 -> "A", 16383 -> "XFD"."""
    name = ''
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(65 + rest) + name
    return name


def escape(text):
    return text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')
