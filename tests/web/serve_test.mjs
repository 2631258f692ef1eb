// scripts/serve.mjs: only regular files inside the site are served, whatever links or special
// files are planted in it; a port that is taken is said in one line.
//
//   node serve_test.mjs
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import test from 'node:test';
import { serve } from '../../scripts/serve.mjs';

const script = join(dirname(fileURLToPath(import.meta.url)), '../../scripts/serve.mjs');

// GET path with a limit: a request that hangs fails.
function get(port, path) {
  return new Promise((done, failed) => {
    const r = request({ host: '127.0.0.1', port, path, timeout: 3000 }, (response) => {
      let body = '';
      response.on('data', (chunk) => (body += chunk));
      response.on('end', () => done({ status: response.statusCode, body }));
    });
    r.on('timeout', () => r.destroy(new Error(`${path}: no answer`)));
    r.on('error', failed);
    r.end();
  });
}

test('only regular files inside the site', async () => {
  const scratch = mkdtempSync(join(tmpdir(), 'zib-serve-'));
  const site = join(scratch, 'site');
  mkdirSync(join(site, 'sub'), { recursive: true });
  writeFileSync(join(site, 'index.html'), 'page');
  writeFileSync(join(site, 'sub', 'index.html'), 'sub page');
  writeFileSync(join(scratch, 'secret'), 'private');
  symlinkSync('../secret', join(site, 'out.js'));
  symlinkSync(scratch, join(site, 'up'));
  symlinkSync('/etc', join(site, 'etc'));
  symlinkSync('index.html', join(site, 'same.html'));
  execFileSync('mkfifo', [join(site, 'pipe.js')]);
  const server = await serve(site);
  const { port } = server.address();
  try {
    const cases = [
      ['/', 200, 'page'],
      ['/sub/', 200, 'sub page'],
      ['/same.html', 200, 'page'],
      ['/out.js', 404],
      ['/up/secret', 404],
      ['/etc/passwd', 404],
      ['/%2e%2e/secret', 404],
      ['/pipe.js', 404],
      ['/none', 404],
    ];
    for (const [path, status, body] of cases) {
      const answer = await get(port, path);
      assert.equal(answer.status, status, path);
      if (body) assert.equal(answer.body, body, path);
      else assert.equal(answer.body, 'not found\n', path);
    }
  } finally {
    server.close();
    rmSync(scratch, { recursive: true });
  }
});

test('a taken port in one line', async () => {
  const scratch = mkdtempSync(join(tmpdir(), 'zib-serve-'));
  const holder = await serve(scratch);
  const { port } = holder.address();
  try {
    const run = spawnSync(process.execPath, [script, scratch, String(port)], {
      encoding: 'utf8',
      timeout: 10000,
    });
    assert.equal(run.status, 1);
    assert.equal(run.stdout, '');
    assert.equal(
      run.stderr,
      `Port ${port} is taken; choose another (scripts/web PORT; 0 picks a free one).\n`,
    );
  } finally {
    holder.close();
    rmSync(scratch, { recursive: true });
  }
});
