// Relay figures in the real program: lines per second and the delay from a
// line leaving a local server to its event reaching a listener in the page,
// beside curl reading the same stream. Prints figures; asserts nothing.
// Run: node bench/relay/page_bench.mjs   (needs the automation build in build/)
import { execFile } from 'node:child_process';
import { createServer } from 'node:http';
import { promisify } from 'node:util';

import { startDisplay } from '../../e2e/lib/display.js';
import { openSession, startDriver } from '../../e2e/lib/driver.js';
import { pageClockOffset, percentile } from '../lib/common.mjs';

const BULK_LINES = 20000;
const PACED_LINES = 1000;
const PACE_MS = 2;
const now = () => performance.timeOrigin + performance.now();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function startServer() {
  const server = createServer(async (req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/event-stream' });
    if (req.url === '/bulk') {
      let batch = '';
      for (let i = 0; i < BULK_LINES; i++) {
        batch += `data: {"type":"chunk","text":"line ${i} of the answer"}\n`;
        if (batch.length > 60000) {
          if (!res.write(batch)) await new Promise((r) => res.once('drain', r));
          batch = '';
        }
      }
      res.end(batch);
    } else {
      for (let i = 0; i < PACED_LINES; i++) {
        res.write(`data: {"sent":${now()}}\n`);
        await sleep(PACE_MS);
      }
      res.end();
    }
  });
  for (let port = 9270; port <= 9299; port++) {
    const ok = await new Promise((resolve) => {
      server.once('error', () => resolve(false));
      server.listen(port, '127.0.0.1', () => resolve(true));
    });
    if (ok) return { server, url: (path) => `http://127.0.0.1:${port}${path}` };
  }
  throw new Error('no free port in 9270-9299');
}

const { server, url } = await startServer();
const screen = await startDisplay();
const driver = await startDriver(screen);
const browser = await openSession(driver);
try {
  const { stdout } = await promisify(execFile)('curl', ['-sN', '-o', '/dev/null', '-w', '%{time_total}', url('/bulk')]);
  const floorRate = BULK_LINES / Number(stdout);

  const relay = await browser.executeAsync(async (streamUrl, done) => {
    const jobId = crypto.randomUUID();
    let lines = 0;
    const start = performance.now();
    await window.__host.listen(`sse-event-${jobId}`, () => lines++);
    await window.__host.listen(`sse-done-${jobId}`, () => done({ lines, seconds: (performance.now() - start) / 1000 }));
    window.__host.invoke('stream_get', { url: streamUrl, token: '', jobId });
  }, url('/bulk'));

  const delays = await browser.executeAsync(async (streamUrl, done) => {
    const jobId = crypto.randomUUID();
    const measured = [];
    await window.__host.listen(`sse-event-${jobId}`, (e) =>
      measured.push(performance.timeOrigin + performance.now() - JSON.parse(e.payload.data).sent),
    );
    await window.__host.listen(`sse-done-${jobId}`, () => done(measured));
    window.__host.invoke('stream_get', { url: streamUrl, token: '', jobId });
  }, url('/paced'));

  const { offset, uncertainty } = await pageClockOffset(browser);
  const corrected = delays.map((d) => d - offset);

  const rate = relay.lines / relay.seconds;
  console.log(`throughput  floor (curl):  ${floorRate.toFixed(0).padStart(9)} lines/s`);
  console.log(
    `throughput  relay to page: ${rate.toFixed(0).padStart(9)} lines/s (${relay.lines} lines) = ` +
      `${(rate / floorRate).toFixed(2)}x floor (target >= 0.8x)`,
  );
  console.log(
    `line delay  server to page: p50 ${percentile(corrected, 0.5).toFixed(2)} ms  ` +
      `p99 ${percentile(corrected, 0.99).toFixed(2)} ms  max ${Math.max(...corrected).toFixed(2)} ms ` +
      `(${corrected.length} lines; target p99 < 2 ms; page clock offset ${offset.toFixed(2)} ms ` +
      `± ${uncertainty.toFixed(2)} ms)`,
  );
} finally {
  await browser.deleteSession().catch(() => {});
  await driver.stop();
  await screen.stop();
  server.close();
}
