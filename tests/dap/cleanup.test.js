// A failed assertion ends its test run at once: what the test started is
// ended after it, rather than keeping the run waiting until ctest gives up.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const cp = require('node:child_process');
const path = require('node:path');

test('a session that fails its assertion mid-way ends the run with the failure', () => {
  // A run of its own, not one that reports to this one.
  const env = { ...process.env };
  delete env.NODE_TEST_CONTEXT;
  const run = cp.spawnSync(process.execPath, ['--test', path.join(__dirname, 'fixtures', 'fails_mid_session.js')], {
    env, encoding: 'utf8', timeout: 60000,
  });
  assert.strictEqual(run.error, undefined, 'the run ended by itself');
  assert.strictEqual(run.status, 1);
  assert.match(run.stdout, /failed on purpose/);
  assert.match(run.stdout, /# fail 1/);
});
