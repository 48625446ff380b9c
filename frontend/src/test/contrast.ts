// Reads the theme's colours from the stylesheets, so tests can check what a rule will look like.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

export type ThemeName = 'dark' | 'light';

/** A stylesheet of the front end by its path under src/ (the tests run from the front end's folder). */
export const stylesheet = (path: string) => readFileSync(resolve(process.cwd(), 'src', path), 'utf8');

const themeCss = () => stylesheet('styles/theme.css');

/** The variables of one theme: the dark ones, with the light block's over them for "light". */
export function themeVariables(theme: ThemeName): Record<string, string> {
  const css = themeCss();
  const light = css.indexOf(":root[data-theme='light']");
  const blocks = theme === 'dark' ? [css.slice(0, light)] : [css.slice(0, light), css.slice(light)];
  const variables: Record<string, string> = {};
  for (const block of blocks) for (const [, name, value] of block.matchAll(/(--[\w-]+):\s*([^;]+);/g)) variables[name] = value.trim();
  return variables;
}

/** The value of `property` in the rule for `selector` of a stylesheet, with variables resolved for `theme`. */
export function ruleValue(css: string, selector: string, property: string, theme: ThemeName): string {
  const escaped = selector.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const rule = new RegExp(`(?:^|\\n)${escaped}\\s*\\{([^}]*)\\}`).exec(css);
  if (!rule) throw new Error(`no rule for ${selector}`);
  const declaration = new RegExp(`(?:^|[;\\s])${property}\\s*:\\s*([^;]+);`).exec(rule[1]);
  if (!declaration) throw new Error(`no ${property} in ${selector}`);
  const value = declaration[1].trim();
  const variable = /^var\((--[\w-]+)\)$/.exec(value);
  return variable ? themeVariables(theme)[variable[1]] : value;
}

function luminance(hex: string): number {
  const digits = hex.replace('#', '');
  const full = digits.length === 3 ? [...digits].map((d) => d + d).join('') : digits;
  const [r, g, b] = [0, 2, 4].map((at) => {
    const c = parseInt(full.slice(at, at + 2), 16) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/** The contrast ratio of two opaque colours written as #rgb or #rrggbb (1 to 21). */
export function contrastRatio(a: string, b: string): number {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}
