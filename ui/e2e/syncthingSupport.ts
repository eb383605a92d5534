// Debian's Syncthing for the sync suites: one instance per simulated
// computer, with a private home (keys, configuration, index), listening on
// 127.0.0.1 only (no discovery, no relays, no NAT traversal, no upgrades),
// sharing one folder with the other instances, and its REST interface on a
// port of its own with a random API key, through which the test pauses and
// resumes the folder. Started and stopped by the test, by process.
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import { randomBytes } from "node:crypto";
import { existsSync, mkdirSync, openSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { join } from "node:path";

export const syncthingBinary = "/usr/bin/syncthing";
export const hasSyncthing = existsSync(syncthingBinary);

/** A free TCP port on 127.0.0.1, as the system hands one out. */
export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() => (typeof address === "object" && address ? resolve(address.port) : reject(new Error("no port"))));
    });
  });
}

/** Nothing from the test's environment that could lead to the user's own Syncthing. */
function environment(home: string): NodeJS.ProcessEnv {
  return {
    PATH: process.env.PATH,
    LANG: process.env.LANG,
    HOME: home,
    STNODEFAULTFOLDER: "1",
    STNOUPGRADE: "1",
    STNORESTART: "1",
  };
}

export interface Peer {
  id: string;
  name: string;
  listenPort: number;
}

export class SyncthingInstance {
  readonly apiKey = randomBytes(16).toString("hex");
  id = "";
  listenPort = 0;
  guiPort = 0;
  private child: ChildProcess | undefined;

  constructor(
    readonly home: string,
    readonly name: string,
  ) {
    mkdirSync(home, { recursive: true });
  }

  /** Makes the keys and reads the device id. */
  async generate(): Promise<void> {
    const env = environment(this.home);
    spawnSync(syncthingBinary, ["generate", `--home=${this.home}`, "--no-default-folder", "--skip-port-probing"], {
      env,
      timeout: 30_000,
    });
    const shown = spawnSync(syncthingBinary, ["serve", `--home=${this.home}`, "--device-id"], { env, timeout: 30_000 });
    this.id = shown.stdout.toString().trim();
    if (!/^[A-Z0-9-]{63}$/.test(this.id)) throw new Error(`syncthing gave no device id: ${shown.stderr}`);
    this.listenPort = await freePort();
    this.guiPort = await freePort();
  }

  /** The whole configuration: `folder` shared with `others`, quick rescans and retries. */
  configure(folderId: string, folder: string, others: Peer[]): void {
    const generated = readFileSync(join(this.home, "config.xml"), "utf8");
    const version = /<configuration version="(\d+)"/.exec(generated)?.[1] ?? "36";
    const device = (peer: Peer) =>
      `    <device id="${peer.id}" name="${peer.name}" compression="metadata" introducer="false">\n` +
      `        <address>tcp://127.0.0.1:${peer.listenPort}</address>\n` +
      `        <paused>false</paused>\n` +
      `        <autoAcceptFolders>false</autoAcceptFolders>\n` +
      `    </device>\n`;
    const self: Peer = { id: this.id, name: this.name, listenPort: this.listenPort };
    const all = [self, ...others];
    writeFileSync(
      join(this.home, "config.xml"),
      `<configuration version="${version}">\n` +
        `    <folder id="${folderId}" label="vyn day plan" path="${folder}" type="sendreceive" rescanIntervalS="5"` +
        ` fsWatcherEnabled="true" fsWatcherDelayS="1" ignorePerms="false" autoNormalize="true">\n` +
        `        <filesystemType>basic</filesystemType>\n` +
        all.map((peer) => `        <device id="${peer.id}"></device>\n`).join("") +
        `        <minDiskFree unit="%">0</minDiskFree>\n` +
        `        <pullerPauseS>1</pullerPauseS>\n` +
        // Conflict copies kept, so the test would see any.
        `        <maxConflicts>-1</maxConflicts>\n` +
        `        <markerName>.stfolder</markerName>\n` +
        `        <paused>false</paused>\n` +
        `    </folder>\n` +
        all.map(device).join("") +
        `    <gui enabled="true" tls="false">\n` +
        `        <address>127.0.0.1:${this.guiPort}</address>\n` +
        `        <apikey>${this.apiKey}</apikey>\n` +
        `    </gui>\n` +
        `    <options>\n` +
        `        <listenAddress>tcp://127.0.0.1:${this.listenPort}</listenAddress>\n` +
        `        <globalAnnounceEnabled>false</globalAnnounceEnabled>\n` +
        `        <localAnnounceEnabled>false</localAnnounceEnabled>\n` +
        `        <relaysEnabled>false</relaysEnabled>\n` +
        `        <natEnabled>false</natEnabled>\n` +
        `        <stunKeepaliveStartS>0</stunKeepaliveStartS>\n` +
        `        <stunKeepaliveMinS>0</stunKeepaliveMinS>\n` +
        `        <announceLANAddresses>false</announceLANAddresses>\n` +
        `        <reconnectionIntervalS>1</reconnectionIntervalS>\n` +
        `        <startBrowser>false</startBrowser>\n` +
        `        <urAccepted>-1</urAccepted>\n` +
        `        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>\n` +
        `        <crashReportingEnabled>false</crashReportingEnabled>\n` +
        `        <minHomeDiskFree unit="%">0</minHomeDiskFree>\n` +
        `        <setLowPriority>false</setLowPriority>\n` +
        `    </options>\n` +
        `</configuration>\n`,
    );
    // The folder's marker, so the instance takes the existing folder as its own.
    mkdirSync(join(folder, ".stfolder"), { recursive: true });
  }

  start(): void {
    const log = openSync(join(this.home, "syncthing.log"), "a");
    this.child = spawn(
      syncthingBinary,
      ["serve", `--home=${this.home}`, "--no-browser", "--no-restart", "--no-upgrade"],
      { env: environment(this.home), stdio: ["ignore", log, log] },
    );
  }

  log(): string {
    return existsSync(join(this.home, "syncthing.log")) ? readFileSync(join(this.home, "syncthing.log"), "utf8") : "";
  }

  /** Calls the REST interface; waits for it to come up (bounded). */
  async rest(method: string, path: string, body?: unknown): Promise<unknown> {
    const deadline = Date.now() + 30_000;
    for (;;) {
      try {
        const response = await fetch(`http://127.0.0.1:${this.guiPort}${path}`, {
          method,
          headers: { "X-API-Key": this.apiKey, "Content-Type": "application/json" },
          body: body === undefined ? undefined : JSON.stringify(body),
        });
        if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${await response.text()}`);
        const text = await response.text();
        return text ? JSON.parse(text) : null;
      } catch (error) {
        if (Date.now() > deadline) throw error;
        await new Promise((resolve) => setTimeout(resolve, 250));
      }
    }
  }

  /** Pauses or resumes the shared folder: the link between the computers is cut or joined. */
  async setPaused(folderId: string, paused: boolean): Promise<void> {
    await this.rest("PATCH", `/rest/config/folders/${folderId}`, { paused });
    const folder = (await this.rest("GET", `/rest/config/folders/${folderId}`)) as { paused: boolean };
    if (folder.paused !== paused) throw new Error(`the folder did not become ${paused ? "paused" : "active"}`);
  }

  /** Ends the process (SIGTERM, then SIGKILL after a while). */
  stop(): Promise<void> {
    const child = this.child;
    if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
    return new Promise((resolve) => {
      const force = setTimeout(() => child.kill("SIGKILL"), 10_000);
      child.once("exit", () => {
        clearTimeout(force);
        resolve();
      });
      child.kill("SIGTERM");
    });
  }
}
