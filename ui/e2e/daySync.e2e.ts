// Two computers keeping the day plan in step with Syncthing: two real
// `vyn --serve` cores, each on its own data folder, and two Debian Syncthing
// instances on 127.0.0.1 sharing the two sync folders. A task made on one
// shows on the other; then the link is cut (the folder paused on both), both
// change the plan, and once joined both hold the same merged list and both
// computers' focus sessions, and Syncthing made no conflict copy.
import { mkdtempSync, readdirSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser, startCore, type Core, type Session } from "./harness";
import { hasSyncthing, SyncthingInstance } from "./syncthingSupport";

interface Task {
  id: string;
  title: string;
  duration: number;
  status: string;
}
interface FocusSession {
  taskId: string | null;
  startTime: number;
  focusedSecs: number;
}

const folderId = "vyn-day-plan";

/** Every file below `folder`, relative to it. */
function filesBelow(folder: string, prefix = ""): string[] {
  const names: string[] = [];
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) names.push(...filesBelow(path, `${prefix}${name}/`));
    else names.push(`${prefix}${name}`);
  }
  return names;
}

class Computer {
  readonly home = mkdtempSync(join(tmpdir(), "vyn-e2e-sync-"));
  readonly dataHome = join(this.home, "data");
  readonly syncFolder = join(this.dataHome, "com.vyn.productivity", "sync");
  readonly syncthing: SyncthingInstance;
  core!: Core;

  constructor(readonly name: string) {
    this.syncthing = new SyncthingInstance(join(this.home, "syncthing"), name);
  }

  /** Starts the core on a clock that starts at `clockStart` (the harness's default when absent). */
  async start(clockStart?: number): Promise<void> {
    this.core = await startCore({}, { dataHome: this.dataHome, clockStart });
    await this.core.invoke("set_device_name", { name: this.name });
  }
  tasks(): Promise<Task[]> {
    return this.core.invoke<Task[]>("get_tasks");
  }
  history(): Promise<FocusSession[]> {
    return this.core.invoke<FocusSession[]>("get_focus_history", { from: null, to: null });
  }
  async create(title: string): Promise<string> {
    return (await this.core.invoke<Task>("create_task", { input: { title } })).id;
  }
  /** A focus session of a little over a second, stopped. */
  async focus(taskId: string): Promise<void> {
    await this.core.invoke("start_timer", { input: { taskId, duration: 60 } });
    await new Promise((resolve) => setTimeout(resolve, 1_300));
    await this.core.invoke("stop_timer");
  }
  async stop(): Promise<void> {
    await this.syncthing.stop();
    await this.core?.stop();
    rmSync(this.home, { recursive: true, force: true });
  }
}

/** Asks until `done` holds; fails with `what` after `limit` ms. */
async function until(what: string, done: () => Promise<boolean>, limit = 90_000): Promise<void> {
  const deadline = Date.now() + limit;
  while (!(await done())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting until ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
}

describe.skipIf(!hasSyncthing)("the day plan on two computers, through Syncthing", () => {
  const laptop = new Computer("Laptop");
  const desktop = new Computer("Desktop");
  let session: Session | undefined;

  beforeAll(async () => {
    await laptop.start();
    // The two clocks agree, as a time service keeps two computers' clocks:
    // which of two edits is later is then which was made later.
    await desktop.start(laptop.core.now());
    await laptop.syncthing.generate();
    await desktop.syncthing.generate();
    const peer = (computer: Computer) => ({
      id: computer.syncthing.id,
      name: computer.name,
      listenPort: computer.syncthing.listenPort,
    });
    laptop.syncthing.configure(folderId, laptop.syncFolder, [peer(desktop)]);
    desktop.syncthing.configure(folderId, desktop.syncFolder, [peer(laptop)]);
    laptop.syncthing.start();
    desktop.syncthing.start();
    session = await launchBrowser();
  }, 120_000);

  afterAll(async () => {
    await session?.close();
    await laptop.stop();
    await desktop.stop();
  }, 60_000);

  it("merges what both did while the link was cut, without a conflict copy", async () => {
    const describe = async () =>
      `laptop: ${JSON.stringify(await laptop.tasks())}\ndesktop: ${JSON.stringify(await desktop.tasks())}\n` +
      `laptop files: ${filesBelow(laptop.syncFolder).join(", ")}\n` +
      `desktop files: ${filesBelow(desktop.syncFolder).join(", ")}\n` +
      `syncthing (laptop): ${laptop.syncthing.log().slice(-3000)}`;

    // A task made on one appears on the other.
    const report = await laptop.create("Write the report");
    const groceries = await laptop.create("Buy groceries");
    await until("the desktop lists the laptop's tasks", async () => (await desktop.tasks()).length === 2).catch(
      async (error) => {
        throw new Error(`${error}\n${await describe()}`);
      },
    );
    expect((await desktop.tasks()).map((task) => task.title)).toEqual(["Write the report", "Buy groceries"]);

    // The link is cut; both change the plan.
    await laptop.syncthing.setPaused(folderId, true);
    await desktop.syncthing.setPaused(folderId, true);
    await laptop.core.invoke("update_task", { input: { id: report, title: "Laptop's title" } });
    await desktop.core.invoke("update_task", { input: { id: report, duration: 600 } });
    await laptop.core.invoke("delete_task", { id: groceries });
    await laptop.create("Only on the laptop");
    await laptop.focus(report);
    await desktop.focus(report);
    // Seconds after the laptop's, so it is listed after it (by creation).
    await desktop.create("Only on the desktop");
    // Later than the laptop's: these win.
    await desktop.core.invoke("update_task", { input: { id: report, title: "Desktop's title" } });
    await desktop.core.invoke("complete_task", { id: groceries });
    // The link is really cut: a few seconds on, neither has the other's changes.
    await new Promise((resolve) => setTimeout(resolve, 3_000));
    expect((await laptop.tasks()).map((task) => task.title)).not.toContain("Only on the desktop");
    expect((await desktop.tasks()).map((task) => task.title)).not.toContain("Only on the laptop");

    // Joined again.
    await laptop.syncthing.setPaused(folderId, false);
    await desktop.syncthing.setPaused(folderId, false);
    await until("both hold the same list and both sessions", async () => {
      const [mine, theirs] = [await laptop.tasks(), await desktop.tasks()];
      const [myHistory, theirHistory] = [await laptop.history(), await desktop.history()];
      return (
        mine.length === 4 &&
        JSON.stringify(mine) === JSON.stringify(theirs) &&
        myHistory.length === 2 &&
        JSON.stringify(myHistory) === JSON.stringify(theirHistory)
      );
    }).catch(async (error) => {
      throw new Error(`${error}\n${await describe()}`);
    });
    const merged = await laptop.tasks();
    expect(merged.map((task) => [task.title, task.duration, task.status])).toEqual([
      ["Desktop's title", 600, "in_progress"],
      // Deleted on the laptop, completed later on the desktop: it came back.
      ["Buy groceries", 1500, "completed"],
      ["Only on the laptop", 1500, "pending"],
      ["Only on the desktop", 1500, "pending"],
    ]);
    expect((await laptop.history()).every((entry) => entry.taskId === report && entry.focusedSecs >= 1)).toBe(true);

    // Each file had one writer: Syncthing never had two versions to keep.
    for (const computer of [laptop, desktop]) {
      const conflicts = filesBelow(computer.syncFolder).filter((name) => name.includes(".sync-conflict-"));
      expect(conflicts, computer.name).toEqual([]);
    }

    // The laptop's settings list the desktop with its latest change.
    const page = await session!.newPage(laptop.core.url());
    await page.getByRole("heading", { name: "Today" }).waitFor();
    await page.getByTitle("Menu & Options").click();
    await page.getByRole("menuitem", { name: "Settings" }).click();
    const devices = page.getByRole("list", { name: "Other computers" });
    await devices.waitFor();
    await expect.poll(() => devices.innerText()).toContain("Desktop");
    expect(await devices.innerText()).toContain("Last change");
    expect(await page.getByRole("textbox", { name: "This computer's name" }).inputValue()).toBe("Laptop");
  }, 240_000);
});
