// Lighthouse's four scores of the served site, mobile and desktop, in the same headless
// Chromium the tests use: node web/lighthouse.mjs [SITE]. A measurement, never a test.
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';

import * as h from './tests/harness.mjs';

const CATEGORIES = ['performance', 'accessibility', 'best-practices', 'seo'];

// Scores (0 to 100) by form factor and category, and the audits that lost points.
export async function lighthouseScores(url) {
  const profile = h.newProfile();
  const browser = await h.launch(profile, ['--remote-debugging-port=0']);
  const port = Number(new URL(browser.wsEndpoint()).port);
  const results = {};
  try {
    for (const [formFactor, config] of [['mobile', undefined], ['desktop', desktopConfig]]) {
      const runner = await lighthouse(url, { port, output: 'json', logLevel: 'error', onlyCategories: CATEGORIES },
        config);
      const { categories, audits } = runner.lhr;
      const failed = Object.values(audits)
        .filter((a) => a.score !== null && a.score < 0.9 && a.scoreDisplayMode !== 'informative' &&
          a.scoreDisplayMode !== 'manual' && a.scoreDisplayMode !== 'notApplicable')
        .map((a) => `${a.id}${a.displayValue ? ' (' + a.displayValue + ')' : ''}`);
      results[formFactor] = {
        scores: Object.fromEntries(CATEGORIES.map((c) => [c, Math.round(categories[c].score * 100)])),
        failed,
        cls: audits['cumulative-layout-shift']?.displayValue,
        lcp: audits['largest-contentful-paint']?.displayValue,
      };
    }
  } finally {
    await browser.close();
    h.removeProfile(profile);
  }
  return results;
}

export function printScores(results) {
  console.log('Lighthouse  ' + CATEGORIES.join('  '));
  for (const [formFactor, r] of Object.entries(results)) {
    console.log(`${formFactor.padEnd(10)}  ${CATEGORIES.map((c) => String(r.scores[c]).padStart(c.length)).join('  ')}` +
      `   (CLS ${r.cls}, LCP ${r.lcp})`);
    if (r.failed.length > 0) {
      console.log(`  below 90: ${r.failed.join(', ')}`);
    }
  }
}

if (process.argv[1] && import.meta.url.endsWith(process.argv[1].split('/').pop())) {
  const { server, url } = await h.startServer(process.argv[2]);
  try {
    printScores(await lighthouseScores(url));
  } finally {
    server.close();
  }
}
