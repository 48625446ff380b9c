import { describe, expect, it } from 'vitest';
import { isTextField, keysBelongTo } from './keyTargets';

function element(html: string): Element {
  document.body.innerHTML = html;
  return document.querySelector('[data-focus]')!;
}

describe('where keys belong', () => {
  // [markup, takes text, keeps the keys from the page's shortcuts]
  const cases: [string, boolean, boolean][] = [
    ['<input data-focus>', true, true],
    ['<input type="search" data-focus>', true, true],
    ['<textarea data-focus></textarea>', true, true],
    ['<select data-focus><option>a</option></select>', true, true],
    ['<input type="checkbox" data-focus>', false, true],
    ['<input type="radio" data-focus>', false, true],
    ['<input type="range" data-focus>', false, true],
    ['<button data-focus>Go</button>', false, false],
    ['<div tabindex="0" data-focus></div>', false, false],
    ['<div role="dialog" aria-modal="true"><button data-focus>OK</button></div>', false, true],
    ['<div role="menu"><button role="menuitem" data-focus>Copy</button></div>', false, true],
  ];
  it.each(cases)('%s', (html, text, keys) => {
    const target = element(html);
    expect([isTextField(target), keysBelongTo(target)]).toEqual([text, keys]);
  });

  it('nothing focused leaves the keys to the page', () => {
    expect([isTextField(null), keysBelongTo(null)]).toEqual([false, false]);
  });
});
