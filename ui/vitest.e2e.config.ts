import { defineConfig } from "vitest/config";

// End-to-end suites drive Debian's Chromium against a real `vyn --serve`;
// each file starts its own core, so files run one after another.
export default defineConfig({
  test: {
    include: ["e2e/**/*.e2e.ts"],
    environment: "node",
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
