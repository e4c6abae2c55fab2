"""Writes the small scientific files the viewer tests open: FITS from astropy, the rest by hand.

Usage: python3 science_files.py <folder>
"""

import json
import sys
from pathlib import Path

import numpy as np
from astropy.io import fits


def fits_image(path: Path) -> None:
    """A galaxy-like blob with a few stars on noise, 16-bit unsigned through BZERO, with a WCS."""
    rng = np.random.default_rng(7)
    y, x = np.mgrid[0:150, 0:200]
    sky = 400 + rng.normal(0, 12, size=(150, 200))
    sky += 9000 * np.exp(-(((x - 92) / 26) ** 2 + ((y - 70) / 14) ** 2))
    for sx, sy, flux in [(30, 120, 20000), (160, 30, 14000), (170, 125, 8000), (50, 25, 5000)]:
        sky += flux * np.exp(-(((x - sx) ** 2 + (y - sy) ** 2) / 4.0))
    hdu = fits.PrimaryHDU(np.clip(sky, 0, 65535).astype(np.uint16))
    header = hdu.header
    header["OBJECT"] = "NGC 4414 / field"
    header["BUNIT"] = "ADU"
    header["CTYPE1"] = "RA---TAN"
    header["CTYPE2"] = "DEC--TAN"
    header["CRVAL1"] = 186.6128
    header["CRVAL2"] = 31.2233
    header["CRPIX1"] = 100.5
    header["CRPIX2"] = 75.5
    header["CDELT1"] = -0.0005
    header["CDELT2"] = 0.0005
    header.add_history("written for the viewer tests")
    hdu.writeto(path, overwrite=True)


def fits_spectrum(path: Path) -> None:
    wave = 6400 + np.arange(400) * 0.5
    flux = 1.0 - 0.6 * np.exp(-(((wave - 6562.8) / 2.5) ** 2)) + 0.02 * np.sin(wave / 7)
    hdu = fits.PrimaryHDU(flux.astype(np.float32))
    hdu.header["CTYPE1"] = "WAVE"
    hdu.header["CRVAL1"] = 6400.0
    hdu.header["CRPIX1"] = 1.0
    hdu.header["CDELT1"] = 0.5
    hdu.header["BUNIT"] = "normalised flux"
    hdu.writeto(path, overwrite=True)


def doscar(path: Path) -> None:
    energies = np.linspace(-12, 6, 301)
    efermi = 2.1
    up = 2.5 * np.exp(-((energies + 4) / 1.6) ** 2) + 1.4 * np.exp(-((energies - 3) / 0.8) ** 2)
    down = 2.1 * np.exp(-((energies + 3.4) / 1.5) ** 2) + 1.1 * np.exp(-((energies - 3.6) / 0.9) ** 2)
    lines = ["   2   2   1   0", "  0.1120E+02  0.2E-09", "  1.0E-04", "  CAR", " Fe bcc"]
    lines.append(f"  {energies[-1]:.4f}  {energies[0]:.4f}  301  {efermi:.4f}  1.0")
    integrated = 0.0
    for e, u, d in zip(energies, up, down):
        integrated += (u + d) * 0.06
        lines.append(f" {e:10.4f} {u:12.4E} {d:12.4E} {integrated:12.4E} {integrated:12.4E}")
    path.write_text("\n".join(lines) + "\n")


def eigenval(path: Path) -> None:
    nk, nb = 40, 8
    lines = ["    2    2    1    1", "  0.1E+02", "  1.0E-04", "  CAR", " Si diamond"]
    lines.append(f"     8  {nk}  {nb}")
    for k in range(nk):
        t = k / (nk - 1)
        lines.append("")
        lines.append(f"  {t * 0.5:.7E}  {0:.7E}  {t * 0.5:.7E}  {1 / nk:.7E}")
        for b in range(nb):
            base = -8 + b * 2.2
            energy = base + (1.8 - 0.4 * b) * np.cos(np.pi * t * (1 + b % 3)) + (b >= 4) * 1.2
            lines.append(f"   {b + 1:3d}   {energy:10.4f}   1.0000")
    path.write_text("\n".join(lines) + "\n")


def genome_files(folder: Path) -> None:
    bed = ["track name=peaks", "browser position chr1:1000-9000"]
    for i in range(24):
        start = 1000 + i * 310 + (i % 3) * 90
        bed.append(f"chr1\t{start}\t{start + 400 + (i % 5) * 120}\tpeak{i}\t{100 + i * 30}\t{'+-'[i % 2]}")
    bed += ["chr2\t500\t900\tother\t0\t+"]
    (folder / "peaks.bed").write_text("\n".join(bed) + "\n")

    graph = ["track type=bedGraph name=coverage"]
    for i in range(60):
        graph.append(f"chr1\t{2000 + i * 100}\t{2100 + i * 100}\t{round(5 + 4 * np.sin(i / 6), 2)}")
    (folder / "coverage.bedgraph").write_text("\n".join(graph) + "\n")

    gff = ["##gff-version 3"]
    for g in range(5):
        start = 1000 + g * 4000
        gff.append(f"chr7\tmodel\tgene\t{start}\t{start + 3000}\t.\t+\t.\tID=gene{g};Name=BRCA{g}%20v2")
        gff.append(f"chr7\tmodel\tmRNA\t{start}\t{start + 3000}\t.\t+\t.\tID=tx{g};Parent=gene{g}")
        for e in range(4):
            s = start + e * 750
            gff.append(f"chr7\tmodel\texon\t{s}\t{s + 400}\t.\t+\t.\tID=exon{g}.{e};Parent=tx{g}")
    (folder / "genes.gff3").write_text("\n".join(gff) + "\n")

    gtf = []
    for g in range(3):
        start = 5000 + g * 2500
        attrs = f'gene_id "G{g}"; transcript_id "T{g}"; gene_name "ABC{g}";'
        gtf.append(f"chrX\tmodel\ttranscript\t{start}\t{start + 2000}\t.\t-\t.\t{attrs}")
        for e in range(3):
            gtf.append(f"chrX\tmodel\texon\t{start + e * 700}\t{start + e * 700 + 300}\t.\t-\t.\t{attrs}")
            gtf.append(f"chrX\tmodel\tCDS\t{start + e * 700 + 50}\t{start + e * 700 + 250}\t.\t-\t0\t{attrs}")
    (folder / "transcripts.gtf").write_text("\n".join(gtf) + "\n")

    vcf = ["##fileformat=VCFv4.2", "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO"]
    for i in range(30):
        ref, alt = ("AT", "A") if i % 4 == 0 else ("G", "C")
        ident = f"rs{1000 + i}" if i % 3 == 0 else "."
        vcf.append(f"chr1\t{10000 + i * 137}\t{ident}\t{ref}\t{alt}\t{40 + i}\tPASS\t.")
    (folder / "variants.vcf").write_text("\n".join(vcf) + "\n")


def coding(path: Path) -> None:
    text = (
        "I moved here for the job, but honestly the rent ate most of it. "
        "My neighbours helped when the baby came; without them I would have left. "
        "The council never answered our letters about the heating."
    )
    second = "We trust the nurses. The forms, though, are impossible, and nobody explains the fees."
    doc = {
        "sources": [
            {"id": "int-01", "title": "Interview 1 — tenant, 34", "text": text},
            {"id": "int-02", "title": "Interview 2 — parent, 41", "text": second},
        ],
        "codes": [
            {"name": "housing cost", "description": "Rent, bills and what they take from income"},
            {"name": "social support", "description": "Help from neighbours, family or friends"},
            {"name": "institutional distrust", "color": "#7a4bd0"},
            {"name": "bureaucracy"},
        ],
        "annotations": [
            {"source": "int-01", "code": "housing cost", "start": 26, "end": 56},
            {"source": "int-01", "code": "social support", "start": 64, "end": 136},
            {"source": "int-01", "code": "institutional distrust", "start": 137, "end": 194},
            {"source": "int-01", "code": "housing cost", "start": 137, "end": 194},
            {"source": "int-02", "code": "bureaucracy", "start": 21, "end": 84},
            {"source": "int-02", "code": "institutional distrust", "start": 60, "end": 84},
            {"source": "int-02", "code": "bureaucracy", "start": 70, "end": 500},
        ],
    }
    path.write_text(json.dumps(doc, ensure_ascii=False, indent=1))


def phase(path: Path) -> None:
    entries = [
        ("Li", 1, 0, 0.0),
        ("Si", 0, 1, 0.0),
        ("Li22Si5", 22, 5, -0.19),
        ("Li13Si4", 13, 4, -0.23),
        ("Li7Si3", 7, 3, -0.26),
        ("Li12Si7", 12, 7, -0.28),
        ("LiSi", 1, 1, -0.25),
        ("LiSi-beta", 1, 1, -0.12),
        ("Li2Si", 2, 1, -0.15),
        ("LiSi2", 1, 2, -0.05),
    ]
    doc = {
        "elements": ["Li", "Si"],
        "entries": [
            {"formula": f, "composition": {"Li": a, "Si": b}, "formation_energy_per_atom": e}
            for f, a, b, e in entries
        ],
    }
    path.write_text(json.dumps(doc, indent=1))


def anomaly(path: Path) -> None:
    rows = ["# surface temperature anomaly, K", "lat,lon,temp_anomaly"]
    for lat in range(-87, 90, 6):
        for lon in range(-177, 180, 6):
            value = 1.8 * np.sin(np.radians(lat * 2)) + 1.2 * np.cos(np.radians(lon * 1.5)) + lat / 60
            if abs(lat - 21) < 4 and abs(lon - 63) < 10:
                rows.append(f"{lat},{lon},")  # a station with no reading
            else:
                rows.append(f"{lat},{lon},{value:.3f}")
    path.write_text("\n".join(rows) + "\n")


def main() -> None:
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    fits_image(folder / "galaxy.fits")
    fits_spectrum(folder / "halpha.fits")
    doscar(folder / "DOSCAR")
    eigenval(folder / "EIGENVAL")
    genome_files(folder)
    coding(folder / "interviews.qcode")
    phase(folder / "li-si.phase")
    anomaly(folder / "sst.anom")


if __name__ == "__main__":
    main()
