// Child processes the harness starts, and their clean ending.
import { spawn } from 'node:child_process';

// Starts `command`; `exited` resolves with {code, signal} when it ends.
export function start(command, args, { env, logPrefix } = {}) {
  const child = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const output = [];
  const collect = (chunk) => {
    output.push(chunk.toString());
    if (process.env.VCC_E2E_VERBOSE) process.stderr.write(`[${logPrefix ?? command}] ${chunk}`);
  };
  child.stdout.on('data', collect);
  child.stderr.on('data', collect);
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return { child, exited, output: () => output.join('') };
}

// Ends a process started by `start`: TERM, then KILL if it lingers.
export async function stop(proc, graceMs = 3000) {
  if (proc.child.exitCode !== null || proc.child.signalCode !== null) return proc.exited;
  proc.child.kill('SIGTERM');
  const timer = setTimeout(() => proc.child.kill('SIGKILL'), graceMs);
  const result = await proc.exited;
  clearTimeout(timer);
  return result;
}
