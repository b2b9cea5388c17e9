// The simulated board and vok --dap for the tests: evmsim on a link in a temporary
// folder at 9600 baud, and the DebugClient that drives vok as VS Code would.
'use strict';
const cp = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
let DebugClient;
try {
  ({ DebugClient } = require('@vscode/debugadapter-testsupport'));
} catch (error) {
  throw new Error(`the DAP test client is not installed: run npm ci in ${__dirname} ` +
                  '(scripts/install-deps test does)');
}

const VOK = process.env.VOK || path.resolve(__dirname, '../../build/vok');
const EVMSIM = process.env.EVMSIM || path.resolve(__dirname, '../../build/evmsim');
const EXAMPLES = process.env.EXAMPLES || path.resolve(__dirname, '../../examples');

// Waits until check() holds, looking again on every turn of the event loop's timers,
// for at most ms.
async function until(check, ms, what) {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}

// A session: a folder with the examples copied in, evmsim on ./evm, vok --dap.
class Board {
  async start(options = {}) {
    this.folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vok-dap-'));
    for (const name of fs.readdirSync(EXAMPLES)) {
      fs.copyFileSync(path.join(EXAMPLES, name), path.join(this.folder, name));
    }
    this.link = path.join(this.folder, 'evm');
    const args = ['--link', this.link, '--baud', String(options.baud ?? 9600)];
    this.evmsim = cp.spawn(EVMSIM, args, { stdio: 'ignore' });
    await until(() => fs.existsSync(this.link), 5000, 'the link of evmsim');
    if (options.client === false) return null;
    // The port's lock files go in the session's folder, not the machine's /var/lock.
    const env = { ...process.env, VOK_LOCK_FOLDER: this.folder };
    this.dc = new DebugClient(VOK, '--dap', 'vok', { cwd: this.folder, env }, !!process.env.VOK_DAP_STDERR);
    this.dc.defaultTimeout = options.timeout ?? 20000;
    await this.dc.start();
    // vok ends after a disconnect: the client's own disconnect at the end finds it gone.
    this.dc._adapterProcess.stdin.on('error', () => {});
    return this.dc;
  }

  file(name) { return path.join(this.folder, name); }

  launchArgs(program, extra = {}) {
    return { port: this.link, program: this.file(program), ...extra };
  }

  async stop() {
    const adapter = this.dc && this.dc._adapterProcess;
    if (adapter) {
      // An adapter that ended after the test's own disconnect answers no other.
      const ended = adapter.exitCode !== null || adapter.signalCode !== null
        ? Promise.resolve()
        : new Promise((resolve) => adapter.once('exit', resolve));
      await Promise.race([this.dc.stop().catch(() => {}), ended]);
    }
    if (this.evmsim && this.evmsim.exitCode === null && this.evmsim.signalCode === null) {
      const gone = new Promise((resolve) => this.evmsim.once('exit', resolve));
      this.evmsim.kill('SIGTERM');
      await gone;
    }
    if (this.folder) fs.rmSync(this.folder, { recursive: true, force: true });
  }
}

module.exports = { Board, until, VOK, EVMSIM, EXAMPLES };
