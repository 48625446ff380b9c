import { Children, createElement, memo, useMemo, type ReactNode } from 'react';
import Markdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { openUrl } from '../../bridge';
import { splitAtPlaceholders, type BoardPosEnrichment } from '../tags';
import { BoardPosChip } from './BoardPosChip';
import { markdownBlocks } from './markdownBlocks';
import './AnswerMarkdown.css';

const EXTERNAL = /^(https?:|mailto:)/i;

/**
 * The element look of coach answers. Links open in the system browser, since following
 * one inside the window would replace the program; images show as their text so an
 * answer cannot make the page load anything.
 */
export const AnswerMarkdownStyles: Components = {
  // A footnote mark keeps its id (its note links back to it) and its note's back link its label.
  a: ({ node: _node, href, children, ...attributes }) => (
    <a
      {...attributes}
      href={href}
      onClick={(event) => {
        event.preventDefault();
        if (href && EXTERNAL.test(href)) void openUrl(href).catch(() => undefined);
        else if (href?.startsWith('#')) showInAnswer(event.currentTarget, href.slice(1));
      }}
    >
      {children}
    </a>
  ),
  img: ({ alt }) => <>{alt}</>,
  // A table wider than the card (a long unbroken word in a cell) scrolls on its own.
  table: ({ node: _node, ...attributes }) => (
    <div className="answer-markdown__table-scroll">
      <table {...attributes} />
    </div>
  ),
};

/**
 * A footnote mark and its back link point within their own answer; every answer numbers its
 * footnotes from 1, so the target is looked for there, not in the whole page.
 */
function showInAnswer(link: HTMLElement, id: string) {
  const answer = link.closest('.answer-markdown');
  const target = [...(answer?.querySelectorAll('[id]') ?? [])].find((element) => element.id === id);
  target?.scrollIntoView({ behavior: 'smooth', block: 'nearest' });
}

const REMARK_PLUGINS = [remarkGfm];

/** Puts each chip placeholder of a paragraph's text in place; unknown placeholders vanish. */
function withChips(children: ReactNode, chips: ReadonlyMap<string, BoardPosEnrichment>): ReactNode {
  return Children.map(children, (child) => {
    if (typeof child !== 'string' || !child.includes('\uFF62')) return child;
    return splitAtPlaceholders(child).map((part, i) => {
      if (typeof part === 'string') return part;
      const chip = chips.get(part.id);
      return chip ? <BoardPosChip key={i} chip={chip} /> : null;
    });
  });
}

/** Answer text as GitHub-flavoured Markdown; raw HTML is shown as text, never run. */
export function AnswerMarkdown({ text, chips }: { text: string; chips?: ReadonlyMap<string, BoardPosEnrichment> }) {
  const blocks = useMemo(() => markdownBlocks(text), [text]);
  return (
    <div className="answer-markdown">
      {blocks.map((block, i) => (
        <MarkdownBlock key={i} text={block} chips={chips} />
      ))}
    </div>
  );
}

/** Elements whose text may hold a chip placeholder: paragraphs, and the other elements that hold running text. */
const CHIP_HOLDERS = ['p', 'li', 'td', 'th', 'strong', 'em', 'del', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6'] as const;

function chipComponents(chips: ReadonlyMap<string, BoardPosEnrichment>): Components {
  // Other attributes (a task item's class, a table cell's alignment) pass through.
  const holders = CHIP_HOLDERS.map((tag) => [
    tag,
    ({ node: _node, children, ...attributes }: { node?: unknown; children?: ReactNode }) =>
      createElement(tag, attributes, withChips(children, chips)),
  ]);
  return { ...AnswerMarkdownStyles, ...(Object.fromEntries(holders) as Components) };
}

interface MarkdownBlockProps {
  text: string;
  chips?: ReadonlyMap<string, BoardPosEnrichment>;
}

// Chips matter only to a block that holds a placeholder; the others stay as drawn when an
// answer's chips arrive.
const sameBlock = (before: MarkdownBlockProps, after: MarkdownBlockProps) =>
  before.text === after.text && (before.chips === after.chips || !after.text.includes('\uFF62'));

const MarkdownBlock = memo(function MarkdownBlock({ text, chips }: MarkdownBlockProps) {
  const components = useMemo(() => (chips ? chipComponents(chips) : AnswerMarkdownStyles), [chips]);
  return (
    <Markdown remarkPlugins={REMARK_PLUGINS} components={components}>
      {text}
    </Markdown>
  );
}, sameBlock);
