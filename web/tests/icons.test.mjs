// The site's icons as the manifest gives them: the maskable one drawn inside its safe
// zone (the circle of 40 % of the size around the middle, which every mask keeps), on a
// background that fills the whole square; the plain one fills more of its square.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import * as h from './harness.mjs';

const manifest = JSON.parse(readFileSync(join(h.SITE, 'manifest.webmanifest'), 'utf8'));

// The square around what is drawn on the background (the corner pixel's colour).
function drawnBox(png) {
  const background = png.brightness(0, 0);
  const box = { left: png.width, top: png.height, right: -1, bottom: -1 };
  for (let y = 0; y < png.height; ++y) {
    for (let x = 0; x < png.width; ++x) {
      if (png.brightness(x, y) !== background) {
        box.left = Math.min(box.left, x);
        box.top = Math.min(box.top, y);
        box.right = Math.max(box.right, x);
        box.bottom = Math.max(box.bottom, y);
      }
    }
  }
  return box;
}

test('the maskable icon lies inside its safe zone; the plain one is another picture', () => {
  const maskable = manifest.icons.filter((icon) => icon.purpose === 'maskable');
  assert.equal(maskable.length, 1);
  const plain = manifest.icons.find((icon) => icon.sizes === maskable[0].sizes && icon.purpose !== 'maskable');
  assert.notEqual(maskable[0].src, plain.src);
  const png = h.readPng(readFileSync(join(h.SITE, maskable[0].src)));
  assert.equal(`${png.width}x${png.height}`, maskable[0].sizes);
  const box = drawnBox(png);
  assert.ok(box.right > box.left, 'something is drawn');
  const safe = 0.4 * png.width;
  const middle = png.width / 2;
  for (const [x, y] of [[box.left, box.top], [box.right, box.top], [box.left, box.bottom], [box.right, box.bottom]]) {
    const distance = Math.hypot(x + 0.5 - middle, y + 0.5 - middle);
    assert.ok(distance <= safe, `the corner ${x},${y} at ${distance.toFixed(1)} px from the middle, the safe zone ${safe}`);
  }
  // The plain icon's board reaches outside that circle: it is not the maskable one.
  const plainBox = drawnBox(h.readPng(readFileSync(join(h.SITE, plain.src))));
  assert.ok(Math.hypot(plainBox.left - middle, plainBox.top - middle) > safe);
});
