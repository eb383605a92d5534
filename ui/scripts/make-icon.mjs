// Draws the application icon (ui/public/icon.png): a white rounded square with
// a violet arrow pointing up and to the right. Run once by hand when the
// artwork changes; the PNG itself is committed so builds need no drawing step.
import { writeFileSync } from "node:fs";
import { PNG } from "pngjs";

const size = 128;
const cornerRadius = 30;
const violet = [0x63, 0x55, 0xf6];
const strokeHalfWidth = 7;
const samples = 4; // per axis, for anti-aliased edges

function insideRoundedSquare(x, y) {
  const cx = Math.min(Math.max(x, cornerRadius), size - cornerRadius);
  const cy = Math.min(Math.max(y, cornerRadius), size - cornerRadius);
  return (x - cx) ** 2 + (y - cy) ** 2 <= cornerRadius ** 2;
}

function distanceToSegment(px, py, [ax, ay], [bx, by]) {
  const dx = bx - ax;
  const dy = by - ay;
  const t = Math.max(0, Math.min(1, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)));
  return Math.hypot(px - (ax + t * dx), py - (ay + t * dy));
}

const tip = [86, 42];
const segments = [
  [[42, 86], tip],
  [[54, 42], tip],
  [[86, 74], tip],
];

function onArrow(x, y) {
  return segments.some(([a, b]) => distanceToSegment(x, y, a, b) <= strokeHalfWidth);
}

const png = new PNG({ width: size, height: size });
for (let y = 0; y < size; y++) {
  for (let x = 0; x < size; x++) {
    let cover = 0;
    let arrow = 0;
    for (let sy = 0; sy < samples; sy++) {
      for (let sx = 0; sx < samples; sx++) {
        const px = x + (sx + 0.5) / samples;
        const py = y + (sy + 0.5) / samples;
        if (insideRoundedSquare(px, py)) {
          cover++;
          if (onArrow(px, py)) arrow++;
        }
      }
    }
    const index = (y * size + x) * 4;
    const arrowShare = cover ? arrow / cover : 0;
    for (let channel = 0; channel < 3; channel++) {
      png.data[index + channel] = Math.round(255 * (1 - arrowShare) + violet[channel] * arrowShare);
    }
    png.data[index + 3] = Math.round((255 * cover) / (samples * samples));
  }
}
writeFileSync(new URL("../public/icon.png", import.meta.url), PNG.sync.write(png, { colorType: 6 }));
