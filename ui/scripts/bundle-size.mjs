// Prints the Brotli size (maximum quality, as the core embeds them) of the
// built interface: scripts, styles and the document, with fonts listed apart.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants } from "node:zlib";

const dist = fileURLToPath(new URL("../dist/", import.meta.url));

function files(folder) {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}

const rows = files(dist).map((path) => {
  const data = readFileSync(path);
  const compressed = brotliCompressSync(data, {
    params: { [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY },
  });
  return { file: relative(dist, path), raw: data.length, brotli: compressed.length };
});

const code = rows.filter((row) => /\.(js|css|html)$/.test(row.file));
const fonts = rows.filter((row) => /\.(woff2?|ttf|otf)$/.test(row.file));
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
for (const row of rows) console.log(`${row.file.padEnd(48)} ${kb(row.raw).padStart(9)} ${kb(row.brotli).padStart(9)}`);
const sum = (list, key) => list.reduce((total, row) => total + row[key], 0);
console.log(`scripts, styles and document: ${kb(sum(code, "raw"))} raw, ${kb(sum(code, "brotli"))} Brotli`);
console.log(`fonts: ${kb(sum(fonts, "raw"))} raw, ${kb(sum(fonts, "brotli"))} Brotli`);
