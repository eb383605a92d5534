import { defineConfig } from "vite";
import preact from "@preact/preset-vite";

// The core embeds dist/ and serves it from its own origin, so every asset
// path is absolute and nothing is fetched from elsewhere at run time.
export default defineConfig({
  plugins: [preact()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
  },
});
