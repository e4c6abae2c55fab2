#!/usr/bin/env python3
"""Look up DOIs at Crossref and print each as a checked reference (or as BibTeX).

Usage: python3 doi_reference.py DOI [DOI ...] [--bibtex]

For every DOI prints authors, year, title, journal, volume, pages and the https://doi.org link,
taken from the Crossref record, so a citation is only written from a DOI that really resolves.
A DOI that Crossref does not know is reported as "not found" and the exit status is 1. With
--bibtex prints a BibTeX entry per DOI (from doi.org content negotiation) instead. Needs network
access; uses only the standard library.
"""

import argparse
import json
import sys
import urllib.error
import urllib.parse
import urllib.request

USER_AGENT = "tamsu-workbench/1 (doi_reference.py)"


def fetch(url, accept):
    request = urllib.request.Request(url, headers={"Accept": accept, "User-Agent": USER_AGENT})
    with urllib.request.urlopen(request, timeout=20) as response:
        return response.read().decode("utf-8")


def clean(doi):
    doi = doi.strip()
    for prefix in ("https://doi.org/", "http://doi.org/", "doi:"):
        if doi.lower().startswith(prefix):
            doi = doi[len(prefix):]
    return doi


def reference(doi):
    record = json.loads(fetch("https://api.crossref.org/works/" + urllib.parse.quote(doi), "application/json"))
    work = record["message"]
    authors = ", ".join(
        f"{person.get('family', '')} {''.join(part[0] for part in person.get('given', '').split() if part)}".strip()
        for person in work.get("author", [])
    )
    year = (work.get("issued", {}).get("date-parts") or [[None]])[0][0]
    title = " ".join(work.get("title") or ["(untitled)"])
    journal = " ".join(work.get("container-title") or [])
    details = ", ".join(part for part in (journal, work.get("volume"), work.get("page")) if part)
    return f"{authors} ({year}). {title}. {details}. https://doi.org/{doi}"


def main():
    parser = argparse.ArgumentParser(description="Print checked references for DOIs.")
    parser.add_argument("dois", nargs="+")
    parser.add_argument("--bibtex", action="store_true", help="print BibTeX entries")
    arguments = parser.parse_args()
    failed = False
    for doi in map(clean, arguments.dois):
        try:
            if arguments.bibtex:
                print(fetch("https://doi.org/" + urllib.parse.quote(doi), "application/x-bibtex").strip())
            else:
                print(reference(doi))
        except urllib.error.HTTPError as error:
            failed = True
            print(f"{doi}: not found ({error.code})", file=sys.stderr)
        except (urllib.error.URLError, TimeoutError) as error:
            failed = True
            print(f"{doi}: lookup failed ({error})", file=sys.stderr)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
