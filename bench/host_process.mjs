// What the browser-host benchmarks share: their command-line options, a
// `vyn --serve` started over a fresh temporary data folder, its resident
// memory, and its stop.
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

/** `defaults` with the values given as `--name value` (numbers except --binary). */
export function readOptions(defaults) {
  const options = { ...defaults };
  for (let index = 2; index < process.argv.length; index += 2) {
    const key = process.argv[index].replace(/^--/, "");
    if (!(key in options)) throw new Error(`unknown option ${process.argv[index]}`);
    options[key] = key === "binary" ? process.argv[index + 1] : Number(process.argv[index + 1]);
  }
  return options;
}

/**
 * Starts `binary --serve` with its data under a new temporary folder and
 * waits for the address it serves at. Answers { host, home, port, token,
 * residentMiB(), stop() }; stop() ends the host and removes the folder.
 * `descriptorLimit` sets the host's soft RLIMIT_NOFILE (Node raises its own,
 * which the host would otherwise inherit).
 */
export async function startHost(binary, folderPrefix, { descriptorLimit } = {}) {
  const home = mkdtempSync(join(tmpdir(), folderPrefix));
  const [program, args] = descriptorLimit
    ? ["/bin/sh", ["-c", 'ulimit -Sn "$1" && exec "$0" --serve', binary, String(descriptorLimit)]]
    : [binary, ["--serve"]];
  const host = spawn(program, args, {
    env: { ...process.env, XDG_DATA_HOME: home },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const { port, token } = await new Promise((resolve, reject) => {
    let text = "";
    host.stdout.on("data", (chunk) => {
      text += chunk;
      const match = /serving at http:\/\/127\.0\.0\.1:(\d+)\/#token=([\w-]+)/.exec(text);
      if (match) resolve({ port: Number(match[1]), token: match[2] });
    });
    host.on("exit", (code) => reject(new Error(`vyn --serve ended with ${code}`)));
  });
  return {
    host,
    home,
    port,
    token,
    residentMiB() {
      const status = readFileSync(`/proc/${host.pid}/status`, "utf8");
      return Number(/VmRSS:\s+(\d+)/.exec(status)[1]) / 1024;
    },
    async stop() {
      host.kill("SIGTERM");
      await new Promise((resolve) => host.on("exit", resolve));
      rmSync(home, { recursive: true, force: true });
    },
  };
}
