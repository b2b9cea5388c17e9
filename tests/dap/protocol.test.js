// Malformed input on the adapter's standard input: each fault gets an error response
// and the next request is answered.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const cp = require('node:child_process');
const { VOK } = require('./board.js');

// The adapter, its messages read as they come.
class RawAdapter {
  constructor() {
    this.child = cp.spawn(VOK, ['--dap'], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.buffer = Buffer.alloc(0);
    this.messages = [];
    this.waiters = [];
    this.child.stdout.on('data', (data) => {
      this.buffer = Buffer.concat([this.buffer, data]);
      for (;;) {
        const end = this.buffer.indexOf('\r\n\r\n');
        if (end < 0) return;
        const length = Number(/Content-Length: (\d+)/.exec(this.buffer.subarray(0, end).toString())[1]);
        if (this.buffer.length < end + 4 + length) return;
        this.messages.push(JSON.parse(this.buffer.subarray(end + 4, end + 4 + length).toString()));
        this.buffer = this.buffer.subarray(end + 4 + length);
        this.waiters.splice(0).forEach((wake) => wake());
      }
    });
  }
  write(text) { this.child.stdin.write(text); }
  request(seq, command, args = {}) {
    const body = JSON.stringify({ seq, type: 'request', command, arguments: args });
    this.write(`Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);
  }
  // The next message, within 10 s.
  async next() {
    const end = Date.now() + 10000;
    while (this.messages.length === 0) {
      if (Date.now() > end) throw new Error('no message from the adapter');
      await new Promise((wake) => { this.waiters.push(wake); setTimeout(wake, 1000); });
    }
    return this.messages.shift();
  }
  async close() {
    const gone = new Promise((done) => this.child.once('exit', done));
    this.child.stdin.end();
    return gone;
  }
}

const FAULTS = [
  { why: 'a request before initialize', send: (a) => a.request(1, 'threads'), message: /initialize/ },
  { why: 'a header without Content-Length', send: (a) => a.write('Content-Type: x\r\n\r\n'), message: /Content-Length/ },
  { why: 'a Content-Length that is no number', send: (a) => a.write('Content-Length: ten\r\n\r\n'), message: /Content-Length/ },
  { why: 'a body that is not JSON', send: (a) => a.write('Content-Length: 7\r\n\r\n{"seq":'), message: /JSON/ },
  { why: 'JSON that is no request', send: (a) => a.write('Content-Length: 2\r\n\r\n[]'), message: /JSON object|request/ },
  { why: 'a field of the wrong type', send: (a) => a.write('Content-Length: 32\r\n\r\n{"seq":"x","type":1,"command":2}'), message: /request/ },
];

test('each malformed message gets an error response and the next request is answered', async () => {
  const adapter = new RawAdapter();
  try {
    for (const fault of FAULTS) {
      fault.send(adapter);
      const answer = await adapter.next();
      assert.equal(answer.type, 'response', fault.why);
      assert.equal(answer.success, false, fault.why);
      assert.match(answer.message, fault.message, fault.why);
    }
    adapter.request(7, 'initialize', { adapterID: 'vok' });
    const initialized = await adapter.next();
    assert.equal(initialized.success, true);
    assert.equal(initialized.body.supportsConfigurationDoneRequest, true);
    adapter.request(8, 'nosuchrequest');
    const unknown = await adapter.next();
    assert.equal(unknown.request_seq, 8);
    assert.equal(unknown.success, false);
    assert.match(unknown.message, /nosuchrequest/);
    adapter.request(9, 'launch', { port: '/nonexistent/evm', program: 'x.mot' });
    const refused = await adapter.next();
    assert.equal(refused.success, false);
    assert.match(refused.message, /nonexistent/);
    adapter.request(10, 'threads');
    const threads = await adapter.next();
    assert.equal(threads.request_seq, 10);
    assert.equal(threads.body.threads[0].id, 1);
  } finally {
    assert.equal(await adapter.close(), 0);
  }
});
