// The service's stand-in for sending e-mail: this local service has no mail server, so a
// message is kept in an outbox (the latest ones in memory, and each as a text file in a
// folder when one is given), where its addressee reads it on this computer.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export interface MailMessage {
  to: string;
  subject: string;
  text: string;
}

const KEPT = 100;

export class Outbox {
  private readonly kept: MailMessage[] = [];
  private written = 0;

  constructor(private readonly folder: string | null = null) {}

  send(message: MailMessage): void {
    this.kept.push(message);
    if (this.kept.length > KEPT) this.kept.shift();
    if (this.folder === null) return;
    try {
      mkdirSync(this.folder, { recursive: true, mode: 0o700 });
      const name = `${new Date().toISOString().replace(/[:.]/g, '-')}-${++this.written}.txt`;
      writeFileSync(join(this.folder, name), `To: ${message.to}\nSubject: ${message.subject}\n\n${message.text}\n`, { mode: 0o600 });
    } catch (err) {
      process.stderr.write(`outbox: could not write a message: ${(err as Error).message}\n`);
    }
  }

  /** The messages kept for an address, oldest first. */
  messagesTo(address: string): MailMessage[] {
    return this.kept.filter((m) => m.to === address);
  }
}
