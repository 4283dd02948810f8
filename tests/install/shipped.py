"""Checks shared by the install and package tests: what every way of
shipping Zarvex must carry over unchanged from the source tree."""
import gzip
import os


def man_page_and_licence(source, man_gz, copyright_file):
    """Whether the gzip'd man page is the source's zarvex.1, and whether the
    copyright file holds the source's LICENSE."""
    with open(os.path.join(source, "zarvex.1"), "rb") as f:
        page = f.read()
    with gzip.open(man_gz) as f:
        man_ok = f.read() == page
    with open(os.path.join(source, "LICENSE")) as f:
        licence = f.read()
    with open(copyright_file) as f:
        licence_ok = licence in f.read()
    return man_ok, licence_ok
