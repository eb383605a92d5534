// Runs the end-to-end suites (e2e/*.e2e.ts) against ../build/vyn and prints
// one summary line. With --if-core, a tree without a built core skips them.
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const uiDirectory = fileURLToPath(new URL("..", import.meta.url));
const core = process.env.VYN_BINARY ?? join(uiDirectory, "..", "build", "vyn");

if (!existsSync(core)) {
  if (process.argv.includes("--if-core")) {
    console.log(`e2e: skipped, no core at ${core}`);
    process.exit(0);
  }
  console.error(`e2e: no core at ${core}; build it first (cmake --build build)`);
  process.exit(1);
}

const reportDirectory = mkdtempSync(join(tmpdir(), "vyn-e2e-report-"));
const report = join(reportDirectory, "report.json");
const result = spawnSync(
  process.execPath,
  [
    join(uiDirectory, "node_modules", "vitest", "vitest.mjs"),
    "run",
    "--config",
    "vitest.e2e.config.ts",
    "--reporter=default",
    "--reporter=json",
    `--outputFile.json=${report}`,
    "--passWithNoTests",
  ],
  { cwd: uiDirectory, stdio: "inherit", env: { ...process.env, VYN_BINARY: core } },
);

let passed = 0;
let failed = 0;
let skipped = 0;
try {
  const summary = JSON.parse(readFileSync(report, "utf8"));
  passed = summary.numPassedTests ?? 0;
  failed = summary.numFailedTests ?? 0;
  skipped = (summary.numPendingTests ?? 0) + (summary.numTodoTests ?? 0);
} catch {
  failed = Math.max(failed, 1);
}
rmSync(reportDirectory, { recursive: true, force: true });
const status = result.status ?? 1;
if (status !== 0 && failed === 0) failed = 1;
console.log(`e2e: ${passed} passed, ${failed} failed, ${skipped} skipped`);
process.exit(status !== 0 || failed > 0 ? 1 : 0);
