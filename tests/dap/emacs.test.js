// Emacs in batch mode, with Debian's dap-mode and editors/emacs/vok-dap.el, debugs
// t.asm on evmsim at 9600: a stopped event at a breakpoint and a register read.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const cp = require('node:child_process');
const path = require('node:path');
const { Board, VOK } = require('./board.js');

const haveEmacs = cp.spawnSync('emacs', ['--version']).status === 0;

test('dap-mode in batch Emacs stops at a breakpoint and reads A', { skip: !haveEmacs && 'no emacs' }, async () => {
  const board = new Board();
  try {
    await board.start({ client: false });
    const run = await new Promise((resolve) => {
      const child = cp.spawn('emacs', [
        '--batch', '-L', path.resolve(__dirname, '../../editors/emacs'),
        '-l', path.resolve(__dirname, 'emacs-session.el')], {
        cwd: board.folder,
        env: { ...process.env, VOK, VOK_DAP_FOLDER: board.folder, HOME: board.folder,
               VOK_LOCK_FOLDER: board.folder },
      });
      let output = '';
      child.stdout.on('data', (d) => { output += d; });
      child.stderr.on('data', (d) => { output += d; });
      child.on('exit', (status) => resolve({ status, output }));
    });
    assert.equal(run.status, 0, run.output);
    assert.match(run.output, /stopped at line 29/);
  } finally {
    await board.stop();
  }
});
