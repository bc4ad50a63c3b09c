#!/usr/bin/env python3
"""Converts large text files with runemap on a Dask cluster.

    dask_convert.py [-f MAP]... [-e utf-8|utf-7|mixed] [-o OUT] [-s]
                    [--workers N] [--blocksize SIZE] FILE...

Each file is read with dask.bag in blocks cut after a newline; every block
is converted by the runemap Python module on a worker process of a
`distributed` LocalCluster, and the outputs are written in input order to
OUT (default: standard output). Since decoding never looks past a newline,
the result is byte for byte what ``runemap -8 -f MAP FILE...`` writes. With
-s the counts of characters without a mapping, summed over the blocks
(line numbers made whole-file again), are written to standard error exactly
as ``runemap -s`` writes them.

The blocks are read as Latin-1 so that every byte comes back unchanged,
whatever the file holds; runemap decodes it. The runemap module must be
importable on the workers (it is when installed, or through PYTHONPATH).
"""

import argparse
import sys

import dask.bag
from distributed import Client, LocalCluster

import runemap


def convert_block(lines, maps, encoding):
    """One block (a list of lines): its output, its number of lines, and
    its counts ((code point, stray byte), count, line of first appearance
    in the block)."""
    data = "".join(lines).encode("latin-1")
    stream = runemap.Converter.cached(maps, encoding).stream(counting=True)
    output = stream.feed(data) + stream.finish()
    counts = [((c.code_point, c.stray_byte), c.count, c.line) for c in stream.counts]
    stream.close()
    return [(output, data.count(b"\n"), counts)]


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("files", nargs="+", metavar="FILE")
    ap.add_argument("-f", dest="maps", action="append", default=[], metavar="MAP")
    ap.add_argument("-e", dest="encoding", default="utf-8", choices=sorted(runemap.ENCODINGS))
    ap.add_argument("-o", dest="output", help="output file (default: standard output)")
    ap.add_argument("-s", dest="summary", action="store_true",
                    help="the summed counts on standard error, as runemap -s")
    ap.add_argument("--workers", type=int, default=2)
    ap.add_argument("--blocksize", default="16MiB")
    args = ap.parse_args(argv)

    runemap.Converter(args.maps, args.encoding)  # map errors here, not on a worker
    maps = tuple(args.maps)
    out = open(args.output, "wb") if args.output else sys.stdout.buffer
    # (code point, stray byte) -> [count, input, line], in order of first appearance
    counts = {}
    with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        for name in args.files:
            bag = dask.bag.read_text(name, blocksize=args.blocksize, encoding="latin-1",
                                     linedelimiter="\n")
            blocks = bag.map_partitions(convert_block, maps, args.encoding).to_delayed()
            # A window of blocks in flight: memory stays bounded, the
            # output goes out in order.
            window = 2 * args.workers
            futures = client.compute(blocks[:window])
            lines_before = 0
            for k in range(len(blocks)):
                (output, lines, block_counts), = futures[k].result()
                futures[k].release()
                if k + window < len(blocks):
                    futures.append(client.compute(blocks[k + window]))
                out.write(output)
                for key, count, line in block_counts:
                    if key in counts:
                        counts[key][0] += count
                    else:
                        counts[key] = [count, name, lines_before + line]
                lines_before += lines
    out.flush()
    if args.output:
        out.close()
    if args.summary:
        sys.stderr.buffer.write(runemap.format_summary(
            runemap.Count(cp, n, name, line, stray)
            for (cp, stray), (n, name, line) in counts.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
