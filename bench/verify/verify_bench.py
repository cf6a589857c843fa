#!/usr/bin/env python3
"""Package verification benchmark.

Signs a 256 MiB package with minisign (prehashed) and times, alternating in
one run, the velmor driver's verify_package_signature against `minisign -V`
on the same file and signature (whole processes, file in the page cache).
Then downloads and verifies the package from a loopback HTTP server and
relates the driver's peak resident memory to the package size.

Usage: verify_bench.py [path to velmor_verify_driver] [rounds]
"""

import functools
import http.server
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

PACKAGE_SIZE = 256 * 1024 * 1024
VERSION = "1.3.0"


def default_driver():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    for build in ("updater", "default", "ci"):
        candidate = os.path.join(root, "build", build, "bench", "verify", "velmor_verify_driver")
        if os.path.exists(candidate):
            return candidate
    sys.exit("velmor_verify_driver not found; pass its path")


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    driver = sys.argv[1] if len(sys.argv) > 1 else default_driver()
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    with tempfile.TemporaryDirectory(prefix="velmor-verify-bench-") as folder:
        package = os.path.join(folder, "package.bin")
        signature = package + ".minisig"
        public_key = os.path.join(folder, "release.pub")
        secret_key = os.path.join(folder, "release.key")
        with open(package, "wb") as out:
            for _ in range(PACKAGE_SIZE // (16 * 1024 * 1024)):
                out.write(os.urandom(16 * 1024 * 1024))
        quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        subprocess.run(["minisign", "-G", "-W", "-p", public_key, "-s", secret_key], check=True, **quiet)
        subprocess.run(["minisign", "-S", "-s", secret_key, "-m", package, "-x", signature,
                        "-t", f"timestamp:{int(time.time())}\tversion:{VERSION}"], check=True, **quiet)

        velmor = [driver, "verify", package, signature, public_key, VERSION]
        minisign = ["minisign", "-V", "-q", "-p", public_key, "-x", signature, "-m", package]
        timed(velmor)
        timed(minisign)  # both warm: the file is in the page cache
        ratios, velmor_times, minisign_times = [], [], []
        for _ in range(rounds):
            v = timed(velmor)
            m = timed(minisign)
            velmor_times.append(v)
            minisign_times.append(m)
            ratios.append(v / m)
        print(f"velmor_verify_seconds_median: {statistics.median(velmor_times):.4f}")
        print(f"minisign_verify_seconds_median: {statistics.median(minisign_times):.4f}")
        print(f"verify_vs_minisign_time_ratio: {statistics.median(ratios):.3f}")

        server = serve(folder)
        url = f"http://127.0.0.1:{server.server_address[1]}/package.bin"
        result = subprocess.run([driver, "download", url, signature, public_key, VERSION],
                                check=True, capture_output=True, text=True)
        server.shutdown()
        peak = int(result.stdout.split("peak_rss_bytes:")[1].split()[0])
        print(f"download_verify_peak_rss_bytes: {peak}")
        print(f"download_verify_peak_rss_over_package: {peak / PACKAGE_SIZE:.3f}")


if __name__ == "__main__":
    main()
